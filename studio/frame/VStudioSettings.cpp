/*
 * Keeps the studio's values and its recent file list in QSettings. Each call opens its own
 * QSettings and enters a group, so keys are relative to that group and nothing is cached between
 * calls.
 */
#include "frame/VStudioSettings.h"

QSettings VStudioSettings::Open() { return QSettings(Organisation, Application); }

int VStudioSettings::GetProfileInt(const char* name, int def) {
  QSettings settings = Open();
  settings.beginGroup(ProfileGroup);
  bool ok = false;
  // A missing value fails the conversion just as a text that is no number does; a stored 0 counts
  // as a value.
  const int value = settings.value(name).toInt(&ok);
  return ok ? value : def;
}

void VStudioSettings::WriteProfileInt(const char* name, int value) {
  QSettings settings = Open();
  settings.beginGroup(ProfileGroup);
  settings.setValue(name, value);
}

QString VStudioSettings::GetString(const char* name) {
  QSettings settings = Open();
  settings.beginGroup(ProfileGroup);
  return settings.value(name).toString();
}

int VStudioSettings::GetAutoSavePeriod() {
  int minutes = GetProfileInt("AutoSaveElapse", 20);
  if (minutes == 0) minutes = 1;
  // A huge stored value must not wrap into a negative period.
  if (minutes < 0 || minutes > 35000) minutes = 20;
  // The largest period, 35000 * 60000 = 2,100,000,000, still fits a 32-bit int.
  return minutes * 60000;
}

QString VStudioSettings::LayoutGroup(int dpiX) { return QString("10.00/Free/4461/DPI%1").arg(dpiX); }

QStringList VStudioSettings::GetRecentFiles() {
  QSettings settings = Open();
  settings.beginGroup(RecentGroup);
  QStringList files;
  for (int i = 1; i <= RecentCount; ++i) {
    const QString file = settings.value(QString("File%1").arg(i)).toString();
    if (!file.isEmpty()) files << file;
  }
  return files;
}

// With A, B, C stored, adding C gives C, A, B. Paths are compared exactly, case included.
void VStudioSettings::AddRecentFile(const QString& path) {
  QStringList files = GetRecentFiles();
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > RecentCount) files.removeLast();
  QSettings settings = Open();
  settings.beginGroup(RecentGroup);
  // Goes through all the slots, so that keys past the end of a shorter list are removed.
  for (int i = 1; i <= RecentCount; ++i) {
    const QString key = QString("File%1").arg(i);
    if (i <= files.size())
      settings.setValue(key, files[i - 1]);
    else
      settings.remove(key);
  }
}
