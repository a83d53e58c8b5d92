#pragma once

#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QtDebug>

// A written PDF as poppler's tools read it back: pages, page size, text (of a page or of a part
// of one), fonts and rendered images. A tool that fails says why on the test's output and answers
// nothing, which no test expects.
class PdfReader
{
public:
    explicit PdfReader(QString path)
        : m_path(std::move(path))
    {
    }

    int Pages() const { return Info(QStringLiteral("Pages")).toInt(); }
    // In points, as "595.276 x 841.89 pts (A4)" says.
    QSizeF PageSize() const
    {
        const QRegularExpressionMatch match
            = QRegularExpression(QStringLiteral("([0-9.]+) x ([0-9.]+) pts")).match(Info(QStringLiteral("Page size")));
        return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble()) : QSizeF();
    }
    QString Text(int page) const
    {
        return Run(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page), m_path,
                    QStringLiteral("-")});
    }
    // The text inside a rectangle of a page, in points from the page's top left corner.
    QString Text(int page, const QRectF& area) const
    {
        return Run(QStringLiteral("pdftotext"),
                   {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page),
                    QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-x"),
                    QString::number(qRound(area.left())), QStringLiteral("-y"), QString::number(qRound(area.top())),
                    QStringLiteral("-W"), QString::number(qRound(area.width())), QStringLiteral("-H"),
                    QString::number(qRound(area.height())), m_path, QStringLiteral("-")});
    }
    QString Fonts() const { return Run(QStringLiteral("pdffonts"), {m_path}); }
    // Renders every page as a PNG into directory; answers the images, one a page.
    QList<QImage> Render(const QString& directory, int dpi = 20) const
    {
        Run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), m_path, directory + "/page"});
        QList<QImage> images;
        for (int page = 1; page <= Pages(); ++page) {
            const QStringList names = {QStringLiteral("%1/page-%2.png").arg(directory).arg(page),
                                       QStringLiteral("%1/page-%2.png").arg(directory).arg(page, 2, 10, QChar(u'0')),
                                       QStringLiteral("%1/page-%2.png").arg(directory).arg(page, 3, 10, QChar(u'0'))};
            for (const QString& name : names) {
                QImage image(name);
                if (!image.isNull()) {
                    images << image;
                    break;
                }
            }
        }
        return images;
    }

    // Text without any white space, as compared with what was printed.
    static QString Squeezed(QString text)
    {
        text.remove(QRegularExpression(QStringLiteral("\\s")));
        return text;
    }

private:
    QString Info(const QString& key) const
    {
        for (const QString& line : Run(QStringLiteral("pdfinfo"), {m_path}).split(u'\n')) {
            if (line.startsWith(key + u':'))
                return line.mid(key.size() + 1).trimmed();
        }
        return {};
    }
    static QString Run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
            || process.exitCode() != 0) {
            qWarning().noquote() << program << "failed:" << process.readAllStandardError();
            return {};
        }
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    QString m_path;
};
