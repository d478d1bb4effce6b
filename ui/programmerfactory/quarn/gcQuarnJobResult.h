#pragma once
// The one line the message log gets when a job has ended: that it went well,
// or where it failed with the data expected and read, or the message of its
// error (also that the device does not offer the action), or where it was
// cancelled.

#include <QString>

struct TAG_UI_ALGODATA_QRN3;

struct gcQuarnJobResult {
    QString text;
    int level = 0; // log level: 0 done, 1 cancelled, 2 failed
};

// action names the job as the line starts ("Program", "Read", "Erase",
// "Verify", "Blank check"); record is the device's algorithm data record as
// the control layer handed it back; cancelRequested tells that the user
// cancelled the job, which counts also when its action never reported.
gcQuarnJobResult quarnJobResult(const QString& action, const TAG_UI_ALGODATA_QRN3& record, bool cancelRequested);
