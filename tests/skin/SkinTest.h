/*
 * Declares the Qt Test slots for the skin checks; initTestCase and init use the two members to
 * restore the unskinned sheet and palette before each test.
 */
#pragma once

#include <QObject>
#include <QPalette>
#include <QString>

class SkinTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void namesBothSkinsInOrder();
    void appliesTheSkin_data();
    void appliesTheSkin();
    void unknownSkinChangesNothing();
    void refusesATemplateItCannotFill();
    void imagesAreCarriedInTheSkinsColours_data();
    void imagesAreCarriedInTheSkinsColours();
    void textIsReadable_data();
    void textIsReadable();

private:
    QString m_plainSheet;
    QPalette m_plainPalette;
};
