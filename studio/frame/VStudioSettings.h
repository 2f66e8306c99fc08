#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>

// The studio's values in QSettings (organisation "Ombrel Systems",
// application "Korvane"); the groups mirror the keys below "Korvane Studio".
class VStudioSettings {
public:
  static constexpr const char* Organisation = "Ombrel Systems";
  static constexpr const char* Application = "Korvane";
  static constexpr const char* ProfileGroup = "10.00/Korvane Studio";
  static constexpr const char* RecentGroup = "10.00/Korvane Studio/Recent File List";
  static constexpr const char* ExamplesGroup = "10.00/Examples";
  static constexpr const char* InstallIdKey = "InstallId";
  static constexpr const char* WorkspaceName = "Workspace";
  static constexpr int RecentCount = 9;
  // The maker's pages; empty until configured.
  static constexpr const char* ProductPageKey = "ProductPage";
  static constexpr const char* SupportPageKey = "SupportPage";
  static constexpr const char* DownloadPageKey = "DownloadPage";

  // A profile value; def when missing or not a number.
  static int GetProfileInt(const char* name, int def);
  static void WriteProfileInt(const char* name, int value);
  // A profile text; empty when missing.
  static QString GetString(const char* name);

  // "AutoSaveElapse" minutes (20 when missing, 0 counts as 1) in ms.
  static int GetAutoSavePeriod();

  // The layout of the edition, build and horizontal DPI.
  static QString LayoutGroup(int dpiX);

  // "File1".."File9" in order, the empty ones left out.
  static QStringList GetRecentFiles();
  // Puts path first, drops an earlier equal entry, keeps nine.
  static void AddRecentFile(const QString& path);

private:
  static QSettings Open();
};
