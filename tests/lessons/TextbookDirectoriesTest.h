/*
 * Declares the Qt Test fixture for TextbookDirectories, holding a temporary directory and the base
 * and root paths that init sets before each test.
 */
#pragma once

#include <QObject>
#include <QTemporaryDir>

class TextbookDirectoriesTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void removesOnlyBelowTheRoot_data();
    void removesOnlyBelowTheRoot();
    void linkIsRemovedNotFollowed();
    void moveStaysInside();

private:
    QString m_base; // holds the root "textbook" and its neighbours
    QString m_root;
    std::unique_ptr<QTemporaryDir> m_dir;
};
