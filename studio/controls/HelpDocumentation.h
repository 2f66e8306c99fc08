#pragma once

#include <functional>

#include <QString>
#include <QUrl>

// Where F1 leads: the documentation's home address is the settings value
// "Help/HomeAddress"; the address is opened in the default browser unless a
// test has put its own opener in place.
QString GetHelpHomeAddress();
using VUrlOpener = std::function<void(const QUrl&)>;
// Returns the opener it replaces; an empty opener restores the browser.
VUrlOpener SetHelpUrlOpener(VUrlOpener opener);

// Opens the address through the current opener; false when it could not.
bool OpenUrl(const QUrl& url);

// Says in the log why the documentation cannot be opened, and beeps.
inline constexpr const char* NoHelpAddressMessage =
    "No documentation address is set: enter the address of the documentation as HomeAddress in the [Help] "
    "group of the studio's settings file";
inline constexpr const char* HelpOpenFailedMessage = "The documentation could not be opened at ";
void ReportHelpUnavailable(const QString& message);
// Replaces the beep of ReportHelpUnavailable (tests count the beeps); returns the one it replaces.
using VHelpBeep = std::function<void()>;
VHelpBeep SetHelpBeep(VHelpBeep beep);

inline constexpr const char* HelpHomeKey = "Help/HomeAddress";
// No address is built in: until one is configured, F1 says so and beeps.
inline constexpr const char* DefaultHelpHome = "";
