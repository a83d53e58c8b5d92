/*
 * Checks the skins with Qt Test: their names, what ApplySkin does to the application's sheet and
 * palette, and that the resulting sheet parses. It also checks that SkinStyleSheet::Build refuses
 * templates it cannot fill, that the images the sheet refers to use the skin's colours, and that
 * each text colour is readable on its background. initTestCase records the plain sheet and palette
 * once, and init restores them before every test, so a skin applied by one test does not carry
 * into the next. Data functions expand each check into one row per skin, image or colour pair.
 */
#include "SkinTest.h"

#include "Skin.h"
#include "SkinColours.h"
#include "SkinStyleSheet.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Holds what the message handler records; the handler is a plain function, so it writes here.
// appliesTheSkin clears it before each use.
QStringList g_warnings;

// Keeps every message above info level, so the parse warnings Qt gives for a bad sheet are caught.
void RecordWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // The offscreen platform's complaints about window management say nothing about the sheet.
    if (type != QtDebugMsg && type != QtInfoMsg && !message.startsWith(QLatin1String("This plugin does not support")))
        g_warnings << message;
}

// Polishes one of every control the skins style: Qt parses the application's sheet only then.
void PolishEveryControl()
{
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("文件"))->addAction(QStringLiteral("导出"));
    window.addToolBar(QStringLiteral("工具"))->addAction(QStringLiteral("新建"));
    window.statusBar()->addWidget(new QLabel(QStringLiteral("共 30 条")));
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    auto* tabs = new QTabWidget;
    tabs->addTab(new QTreeWidget, QStringLiteral("导航"));
    auto* table = new QTableWidget(3, 2);
    table->setAlternatingRowColors(true);
    tabs->addTab(table, QStringLiteral("学生"));
    layout->addWidget(tabs);
    auto* group = new QGroupBox(QStringLiteral("基本信息"));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QLineEdit);
    groupLayout->addWidget(new QComboBox);
    groupLayout->addWidget(new QSlider(Qt::Horizontal));
    groupLayout->addWidget(new QPushButton(QStringLiteral("确定")));
    auto* link = new QLabel(QStringLiteral("访问主页"));
    link->setObjectName(QStringLiteral("超级链接框1"));
    link->setProperty("link", true);
    groupLayout->addWidget(link);
    layout->addWidget(group);
    window.setCentralWidget(central);
    // Showing the window and processing events polishes every control while the recording handler
    // is installed. Everything is destroyed when the function returns.
    window.show();
    QCoreApplication::processEvents();
}

// WCAG 2 relative luminance and contrast ratio.
double Luminance(const QColor& colour)
{
    // Each channel is made linear, by a straight division below the 0.03928 knee and a power curve
    // above it, then weighted most heavily toward green.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    // The lighter luminance over the darker, each plus 0.05, so the ratio runs from 1 for equal
    // colours to 21 for white on black: (1 + 0.05) / (0 + 0.05).
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

using Role = QColor SkinColours::*;

// Every text colour the sheet puts on a background, with that background.
struct TextOnBackground
{
    const char* where;
    Role text;
    Role background;
};

// Each row names a text role and the background role it sits on. textIsReadable_data reads both
// through the member pointers for every skin, so a pairing is checked only if it has a row here.
const TextOnBackground ReadablePairs[] = {
    {"window", &SkinColours::windowText, &SkinColours::window},
    {"bars", &SkinColours::barText, &SkinColours::bar},
    {"bar item under the mouse", &SkinColours::barText, &SkinColours::barHover},
    {"menu", &SkinColours::text, &SkinColours::menu},
    {"input and view", &SkinColours::text, &SkinColours::base},
    {"alternate row", &SkinColours::text, &SkinColours::alternateBase},
    {"placeholder", &SkinColours::mutedText, &SkinColours::base},
    {"check box outline", &SkinColours::mutedText, &SkinColours::window},
    {"button", &SkinColours::buttonText, &SkinColours::button},
    {"button top", &SkinColours::buttonText, &SkinColours::buttonTop},
    {"button under the mouse", &SkinColours::buttonText, &SkinColours::buttonHover},
    {"flat tool button", &SkinColours::buttonText, &SkinColours::window},
    {"selection", &SkinColours::accentText, &SkinColours::accent},
    {"pressed button", &SkinColours::accentText, &SkinColours::accentPressed},
    {"item under the mouse", &SkinColours::hoverText, &SkinColours::hover},
    {"selection without focus", &SkinColours::inactiveSelectionText, &SkinColours::inactiveSelection},
    {"header", &SkinColours::headerText, &SkinColours::header},
    {"header under the mouse", &SkinColours::headerText, &SkinColours::headerBorder},
    {"link", &SkinColours::link, &SkinColours::window},
    {"link in a view", &SkinColours::link, &SkinColours::base},
    {"link under the mouse", &SkinColours::linkHover, &SkinColours::window},
    {"group title", &SkinColours::emphasis, &SkinColours::window},
    {"tooltip", &SkinColours::tooltipText, &SkinColours::tooltip},
    {"denied permission", &SkinColours::deniedText, &SkinColours::denied},
};

} // namespace

void SkinTest::initTestCase()
{
    m_plainSheet = qApp->styleSheet();
    m_plainPalette = QApplication::palette();
}

void SkinTest::init()
{
    qApp->setStyleSheet(m_plainSheet);
    QApplication::setPalette(m_plainPalette);
}

void SkinTest::namesBothSkinsInOrder()
{
    QCOMPARE(SkinNames(), (QStringList {QStringLiteral("魅惑黑红"), QStringLiteral("科技前卫")}));
}

void SkinTest::appliesTheSkin_data()
{
    QTest::addColumn<QString>("name");
    for (const QString& name : SkinNames())
        QTest::newRow(qPrintable(name)) << name;
}

void SkinTest::appliesTheSkin()
{
    QFETCH(QString, name);
    const auto& skins = AllSkinColours();
    // The skin is looked up in AllSkinColours by the name SkinNames gave, so the two lists must
    // agree.
    const auto skin = std::find_if(skins.begin(), skins.end(), [&](const SkinColours& s) { return s.name == name; });
    QVERIFY(skin != skins.end());

    QVERIFY(ApplySkin(*qApp, name));

    const QString sheet = qApp->styleSheet();
    QVERIFY(!sheet.isEmpty());
    // Any ${ left in the sheet means a placeholder in the template was not replaced by a colour.
    QVERIFY2(!sheet.contains(QStringLiteral("${")), "a role was left unfilled");
    QCOMPARE(QApplication::palette().color(QPalette::Window), skin->window);
    // The skin's window colour must differ from the plain palette's; otherwise the comparison
    // above could pass without ApplySkin setting a palette.
    QVERIFY(skin->window != m_plainPalette.color(QPalette::Window));

    // Qt reports a sheet it cannot parse only as a warning, and then ignores all of it.
    g_warnings.clear();
    // The previous handler is restored straight after polishing, so only warnings from this sheet
    // are recorded.
    const QtMessageHandler previous = qInstallMessageHandler(RecordWarning);
    PolishEveryControl();
    qInstallMessageHandler(previous);
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join(u'\n')));

    // A label created after the skin is applied takes the link colour from the sheet when
    // polished, through its WindowText role.
    QLabel link(QStringLiteral("访问主页"));
    link.setProperty("link", true);
    link.ensurePolished();
    QCOMPARE(link.palette().color(QPalette::WindowText), skin->link);

    // Under a sheet the application's style is the sheet's; the one beneath shows without it.
    qApp->setStyleSheet(QString());
    const auto* style = qobject_cast<QProxyStyle*>(QApplication::style());
    QVERIFY(style);
    QCOMPARE(style->baseStyle()->name().toLower(), QStringLiteral("fusion"));
}

void SkinTest::unknownSkinChangesNothing()
{
    QVERIFY(ApplySkin(*qApp, SkinNames().first()));
    const QString sheet = qApp->styleSheet();
    const QPalette palette = QApplication::palette();

    // Neither an unknown name nor an empty one is accepted, and both leave the sheet and palette
    // as the first skin set them.
    QVERIFY(!ApplySkin(*qApp, QStringLiteral("不存在的皮肤")));
    QVERIFY(!ApplySkin(*qApp, QString()));

    QCOMPARE(qApp->styleSheet(), sheet);
    QCOMPARE(QApplication::palette(), palette);
}

void SkinTest::refusesATemplateItCannotFill()
{
    const SkinColours& skin = AllSkinColours().front();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString misspelt = dir.filePath(QStringLiteral("misspelt.qss"));
    QFile file(misspelt);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A template with a placeholder Build cannot fill; the result must be an empty optional rather
    // than a sheet with the gap left in.
    file.write("QWidget { color: ${windowText}; background: ${windowBackground}; }");
    file.close();

    QVERIFY(!SkinStyleSheet::Build(skin, misspelt));
    QVERIFY(!SkinStyleSheet::Build(skin, dir.filePath(QStringLiteral("missing.qss"))));
    QVERIFY(SkinStyleSheet::Build(skin).has_value());
}

void SkinTest::imagesAreCarriedInTheSkinsColours_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QColor>("colour");
    // Captures the resource path between url( and the closing parenthesis, starting at its colon.
    static const QRegularExpression url(QStringLiteral("url\\((:[^)]+)\\)"));
    for (const SkinColours& skin : AllSkinColours()) {
        const std::optional<QString> sheet = SkinStyleSheet::Build(skin);
        QVERIFY(sheet);
        int images = 0;
        for (auto match = url.globalMatch(*sheet); match.hasNext(); ++images) {
            const QString path = match.next().captured(1);
            // Images for disabled controls use the disabled text colour; every other image uses
            // the ordinary text colour.
            const QColor colour = path.contains(QStringLiteral("disabled")) ? skin.disabledText : skin.text;
            QTest::addRow("%s", qPrintable(path)) << path << colour;
        }
        // Each skin's sheet must refer to at least one image, so the test cannot pass by finding
        // none.
        QVERIFY(images > 0);
    }
}

// Qt draws nothing, and says nothing, for an image it cannot find.
void SkinTest::imagesAreCarriedInTheSkinsColours()
{
    QFETCH(QString, path);
    QFETCH(QColor, colour);
    // Each image is checked at its plain path and at the @2x name made by replacing .xpm, so a
    // missing high-density copy also fails.
    for (const QString& file : {path, QString(path).replace(QStringLiteral(".xpm"), QStringLiteral("@2x.xpm"))}) {
        const QImage image(file);
        QVERIFY2(!image.isNull(), qPrintable(file));
        QSet<QRgb> opaque;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Only fully opaque pixels count, so antialiased edges with partial alpha are not
                // compared.
                if (qAlpha(image.pixel(x, y)) == 255)
                    opaque.insert(image.pixel(x, y) | 0xff000000u);
            }
        }
        // Comparing sets demands both that every opaque pixel has the expected colour and that
        // there is at least one such pixel.
        QCOMPARE(opaque, QSet<QRgb> {colour.rgb()});
    }
}

void SkinTest::textIsReadable_data()
{
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("background");
    // Adds one row per skin and readable pair, named after both, holding the two colours read
    // through the member pointers.
    for (const SkinColours& skin : AllSkinColours()) {
        for (const TextOnBackground& pair : ReadablePairs)
            QTest::addRow("%s: %s", qPrintable(skin.name), pair.where) << skin.*pair.text << skin.*pair.background;
    }
}

void SkinTest::textIsReadable()
{
    QFETCH(QColor, text);
    QFETCH(QColor, background);
    const double contrast = Contrast(text, background);
    // 4.5:1 is the bar every pair must reach; the failure message gives both colours and the ratio
    // to two decimals.
    QVERIFY2(contrast >= 4.5,
             qPrintable(QStringLiteral("%1 on %2: %3:1").arg(text.name(), background.name()).arg(contrast, 0, 'f', 2)));
}
