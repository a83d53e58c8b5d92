#pragma once

#include <QObject>

// Work run off the window's thread behind the real progress window.
class BackgroundTaskTest : public QObject
{
    Q_OBJECT

private slots:
    void cancelInTheProgressWindowReachesTheWork();
};
