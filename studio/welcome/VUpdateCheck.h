#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>

#include "controls/VDialog.h"
#include "foundation/VString.h"

class QNetworkReply;
class VButton;
class QPlainTextEdit;

// Asks the content server whether a newer studio exists: at most three
// attempts of 60 seconds each. An answer holding "RemoteVersion=<major>.<minor>"
// (each 0 to 65535) reaches the result callback on the GUI thread with the
// local and the remote version, major in the high 16 bits.
class VUpdateCheck : public QObject {
  Q_OBJECT

public:
  using VResult = std::function<void(uint32_t local, uint32_t remote)>;
  static constexpr uint32_t LocalVersion = 10u << 16;
  static constexpr int Attempts = 3;
  static constexpr int TimeLimit = 60000;
  static constexpr int MaxAnswer = 16383;

  VUpdateCheck(const QUrl& server, VResult result, QObject* parent = nullptr);

  // The successful checks of this run, sent as "Repetition".
  static int GetRepetition() { return repetition_.load(); }
  // The installation id of the settings, made once; 0 when it cannot be kept.
  static uint32_t GetInstallId();
  // The remote version of an answer; false when it names none in range.
  static bool ParseAnswer(const QByteArray& answer, uint32_t& remote);
  // The request path and query for the id and the repetition.
  static QUrl RequestUrl(const QUrl& server, uint32_t installId, int repetition);

signals:
  void finished(bool understood);

private:
  void Attempt();
  void OnReply(QNetworkReply* reply);

  QNetworkAccessManager manager_;
  QUrl server_;
  VResult result_;
  int attempts_ = 0;
  static std::atomic<int> repetition_;
};

// Starts a check when a content server is configured; the check deletes
// itself when done. Null when nothing is requested.
VUpdateCheck* StartUpdateCheck(VUpdateCheck::VResult result);

// Tells of a newer version: opens the download page with IdOk, IdCancel for
// nothing, and -1 whenever "Always check" was cleared.
class VGetServerDialog : public VDialog {
  Q_OBJECT

public:
  static constexpr const char* Caption = "Korvane";
  static const VString MsgNewVersion;
  // The maker's support address; none is built in.
  static constexpr const char* SupportAddressKey = "SupportAddress";

  VGetServerDialog(uint32_t local, uint32_t remote, QWidget* parent = nullptr);

  VButton* GetButton(int id) const;
  QPlainTextEdit* GetMessage() const { return message_; }
  static QString VersionText(uint32_t version);

  void reject() override;

protected:
  bool OnInitDialog() override;

private:
  void OnOK();

  uint32_t local_, remote_;
  VButton* visit_;
  VButton* cancel_;
  VButton* always_;
  QPlainTextEdit* message_;
};
