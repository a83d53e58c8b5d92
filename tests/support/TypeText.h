#pragma once

#include <QString>

class QWidget;

// Types text into the widget one key press at a time, as the person would. Unlike
// QTest::keyClicks, which only takes Latin-1 and aborts on anything else, it types Chinese.
void TypeText(QWidget* widget, const QString& text);
