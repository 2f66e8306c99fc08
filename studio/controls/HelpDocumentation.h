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

// Opens the address through the current opener.
void OpenUrl(const QUrl& url);

inline constexpr const char* HelpHomeKey = "Help/HomeAddress";
// No address is built in: until one is configured, F1 only beeps.
inline constexpr const char* DefaultHelpHome = "";
