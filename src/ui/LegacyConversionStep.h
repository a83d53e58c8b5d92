#pragma once

#include "LegacyConversion.h"

class Prompter;

// The step at start, before the first window, that converts the Access files left by the
// earlier Windows version: a progress window while it runs (the file, the table and the rows
// done), then one message with what was converted, what it found and what was not converted.
// When none of the files is such a file it shows nothing at all.
LegacyConversion::Summary ConvertLegacyFilesAtStart(Prompter& prompter, const QString& root,
                                                    const QList<LegacyConversion::DatabaseFile>& files);

// The message that closes the step.
QString LegacySummaryText(const LegacyConversion::Summary& summary);
