/*
 * Fetches the newest version number from the content server and holds the dialog that tells the
 * user of it. A check begins in its own constructor; a failed reply starts the next attempt until
 * the limit is reached. The callback runs for an understood answer, even when the remote version
 * is not newer, and just before finished. After that signal the check deletes itself, so no
 * pointer to it may be kept. The dialog splits the packed version numbers again for display.
 */
#include "welcome/VUpdateCheck.h"

#include <QDateTime>
#include <QLabel>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QSettings>

#include "controls/VButton.h"
#include "foundation/VThread.h"
#include "frame/VQtText.h"
#include "frame/VStudioSettings.h"
#include "operators/VRandom.h"
#include "welcome/VWelcomeContent.h"

std::atomic<int> VUpdateCheck::repetition_{0};

namespace {
// Shared by all callers: the exchange lets just the first one that needs a new id seed the
// generator.
std::atomic<bool> seeded{false};
}  // namespace

VUpdateCheck::VUpdateCheck(const QUrl& server, VResult result, QObject* parent)
    : QObject(parent), server_(server), result_(std::move(result)) {
  Attempt();
}

// A stored value that is no number or needs more than 32 bits is replaced by a new id; a stored 0
// is accepted.
uint32_t VUpdateCheck::GetInstallId() {
  QSettings settings(VStudioSettings::Organisation, VStudioSettings::Application);
  bool ok = false;
  const QVariant stored = settings.value(VStudioSettings::InstallIdKey);
  const qulonglong value = stored.toString().toULongLong(&ok);
  if (ok && value <= 0xFFFFFFFFull) return static_cast<uint32_t>(value);
  if (!seeded.exchange(true)) VRandom::Seed(static_cast<uint32_t>(QDateTime::currentSecsSinceEpoch()));
  const uint32_t r1 = static_cast<uint32_t>(VRandom::Next());
  const uint32_t r2 = static_cast<uint32_t>(VRandom::Next());
  // The shift drops the upper half of the mixed tick count, and r2 fills the lower half:
  // 0x12345678 and 0x9ABC give 0x56789ABC.
  const uint32_t id = ((VThread::GetTickCount() ^ r1) << 16) | (r2 & 0xFFFFu);
  settings.setValue(VStudioSettings::InstallIdKey, static_cast<qulonglong>(id));
  // Written out at once, so that the status tells whether the id was really stored.
  settings.sync();
  return settings.status() == QSettings::NoError ? id : 0;
}

// "RemoteVersion=10.01" gives 10 and 1, packed as 0x000A0001. Text after the minor number is
// ignored, and remote is left untouched on failure.
bool VUpdateCheck::ParseAnswer(const QByteArray& answer, uint32_t& remote) {
  const QByteArray text = answer.left(MaxAnswer);
  const int at = text.indexOf("RemoteVersion=");
  if (at < 0) return false;
  int pos = at + 14;
  uint32_t parts[2] = {0, 0};
  for (int part = 0; part < 2; ++part) {
    if (part == 1) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
    const int start = pos;
    uint64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 6) value = value * 10 + (text[pos++] - '0');
    // Six digits at most are read, so the value cannot overflow before the range check; a seventh
    // digit, even after leading zeros, refuses the answer.
    if (pos == start || value > 65535 || (pos < text.size() && text[pos] >= '0' && text[pos] <= '9')) return false;
    parts[part] = static_cast<uint32_t>(value);
  }
  remote = (parts[0] << 16) | parts[1];
  return true;
}

QUrl VUpdateCheck::RequestUrl(const QUrl& server, uint32_t installId, int repetition) {
  QUrl url = server;
  url.setPath(url.path() + "/check-for-updates");
  // Padded to eight hexadecimal digits: 255 is sent as 000000FF.
  const QString id = QString("%1").arg(installId, 8, 16, QLatin1Char('0')).toUpper();
  url.setQuery(QString("LocalVersion=10.00.4461.%1&Repetition=%2&Edition=Free").arg(id).arg(repetition));
  return url;
}

void VUpdateCheck::Attempt() {
  ++attempts_;
  QNetworkRequest request = MakeContentRequest(RequestUrl(server_, GetInstallId(), repetition_.load()));
  request.setTransferTimeout(TimeLimit);
  QNetworkReply* reply = manager_.get(request);
  reply->setParent(this);
  connect(reply, &QNetworkReply::finished, this, [this, reply] { OnReply(reply); });
}

// Retries follow at once, without a pause. A transport error, a status other than 200 and an
// unreadable answer all count as a failed attempt.
void VUpdateCheck::OnReply(QNetworkReply* reply) {
  uint32_t remote = 0;
  const bool understood = reply->error() == QNetworkReply::NoError &&
                          reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 200 &&
                          ParseAnswer(reply->read(MaxAnswer), remote);
  reply->deleteLater();
  if (understood) {
    // Raised before the callback, so that GetRepetition already includes this check there.
    ++repetition_;
    if (result_) result_(LocalVersion, remote);
  } else if (attempts_ < Attempts) {
    Attempt();
    return;
  }
  emit finished(understood);
  deleteLater();
}

VUpdateCheck* StartUpdateCheck(VUpdateCheck::VResult result) {
  const QUrl server = GetContentServer();
  if (!server.isValid()) return nullptr;
  return new VUpdateCheck(server, std::move(result));
}

constinit const VString VGetServerDialog::MsgNewVersion{
    u"Dear Korvane Customer,\r\n\r\nour Korvane Studio is now available in a new version %1.\r\nYou are currently "
    u"working with an older version %0.\r\n\r\n"};

VGetServerDialog::VGetServerDialog(uint32_t local, uint32_t remote, QWidget* parent)
    : VDialog(parent), local_(local), remote_(remote) {
  setObjectName("VGetServerDialog");
  setWindowTitle(QString::fromLatin1(Caption));
  setFixedSize(460, 220);
  auto* picture = new QLabel(this);
  picture->setGeometry(10, 10, 64, 64);
  message_ = new QPlainTextEdit(this);
  message_->setObjectName("Edit1011");
  message_->setReadOnly(true);
  message_->setGeometry(84, 10, 366, 140);
  always_ = new VButton(VButton::AutoCheckBox, QStringLiteral("&Always check for latest version"), this);
  always_->setGeometry(84, 156, 366, 20);
  visit_ = new VButton(VButton::DefaultPushButton, QStringLiteral("&Visit the download center"), this);
  visit_->setGeometry(200, 184, 160, 26);
  visit_->setDefault(true);
  cancel_ = new VButton(VButton::PushButton, QStringLiteral("&Cancel"), this);
  cancel_->setGeometry(370, 184, 80, 26);
  connect(visit_, &QPushButton::clicked, this, Protect([this] { OnOK(); }));
  connect(cancel_, &QPushButton::clicked, this, &VGetServerDialog::reject);
}

VButton* VGetServerDialog::GetButton(int id) const {
  return id == 1 ? visit_ : id == 2 ? cancel_ : id == 1032 ? always_ : nullptr;
}

// The parts are not padded: 10u << 16 reads "10.0".
QString VGetServerDialog::VersionText(uint32_t version) {
  return QString("%1.%2").arg(version >> 16).arg(version & 0xFFFFu);
}

bool VGetServerDialog::OnInitDialog() {
  VDialog::OnInitDialog();
  // The order matters: %0 takes the running version, %1 the new one.
  QString text = ToQString(MsgNewVersion.Format(ToVString(VersionText(local_)), ToVString(VersionText(remote_))));
  text += "Please visit our download center or contact '" + VStudioSettings::GetString(SupportAddressKey) +
          "'\r\nto get the description of the latest improvements\r\nand to download the latest setup files.";
  message_->setPlainText(text);
  always_->SetCheck(1);
  return true;
}

// The visit button too ends with -1 when the box is cleared, so the result alone does not tell
// which button was pressed.
void VGetServerDialog::OnOK() { done(always_->GetCheck() ? IdOk : -1); }

void VGetServerDialog::reject() { done(always_->GetCheck() ? IdCancel : -1); }
