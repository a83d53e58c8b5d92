#pragma once

#include "SemesterStore.h"

#include <QString>

// The logged-in state, one for the whole run. A new login overwrites group, userName and
// password; logging out changes nothing but loggedIn.
struct UserContext
{
    bool loggedIn = false;
    bool guideMode = true; // asks before the semester dialog closes while no semester was entered
    QString group; // the account's user group; names its permission table
    QString userName; // as typed at login
    QString password; // as typed at login; the password window checks the old password against it
    SemesterStore semester;
    QString currentKind; // text of the navigation item selected last
    QString currentAction; // "查看" after a navigation selection; the record commands set their own
};
