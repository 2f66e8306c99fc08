/*
 * Tests the update check from parsing an answer, through the dialog's result codes and the stored
 * install id, to a full run from the frame's timer to the dialog. Requests go to a local
 * TestServer that answers by exact path, so version, install id and repetition must all match. The
 * repetition counter and the offer-once state belong to the process and carry over between tests,
 * so counts are compared with a value read at the start.
 */
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include "../../tests/StudioFixtures.h"
#include "WelcomeTests.h"
#include "controls/HelpDocumentation.h"
#include "controls/VButton.h"
#include "welcome/VUpdateCheck.h"
#include "welcome/VWelcome.h"

namespace {

// Answers every update request with the body.
void ServeVersion(TestServer& server, const QByteArray& body, uint32_t id) {
  // The id goes in as eight upper-case hex digits, so 0x1A2B is sent as 00001A2B. Only repetitions
  // 0 to 3 are answered; the tests below use up three consecutive values on answered checks, so
  // further checks need a wider range.
  for (int repetition = 0; repetition < 4; ++repetition)
    server.answers["/check-for-updates?LocalVersion=10.00.4461." + QByteArray::number(id, 16).rightJustified(8, '0').toUpper() +
                   "&Repetition=" + QByteArray::number(repetition) + "&Edition=Free"] = {200, body};
}

// Fires the frame's update-check timer now.
void FireUpdateTimer(VMainFrame& frame) {
  // An interval of 0 fires on the next pass of the event loop, not inside this call, so callers
  // have to wait for the effect.
  QTimer* timer = frame.GetTimer(VMainFrame::TimerUpdateCheck);
  timer->setInterval(0);
  timer->start();
}

}  // namespace

class UpdateCheckTest : public QObject {
  Q_OBJECT

private slots:
  // Qt Test runs this after each test function and data row, failed ones included, so no setting
  // points to a server that is gone.
  void cleanup() { TestServer::SetServer(QString()); }

  void answersNameTheRemoteVersion_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("understood");
    QTest::addColumn<uint>("remote");
    // The version is packed with the major number in the upper 16 bits: 10.1 is 10 * 65536 + 1 =
    // 655361.
    QTest::newRow("newer") << QByteArray("RemoteVersion=10.1") << true << uint(10 * 65536 + 1);
    QTest::newRow("in text") << QByteArray("<p>RemoteVersion=11.0</p>") << true << uint(11 * 65536);
    // 70000 does not fit the lower 16 bits, whose maximum is 65535, and must be refused instead of
    // spilling into the major number.
    QTest::newRow("minor too large") << QByteArray("RemoteVersion=10.70000") << false << 0u;
    QTest::newRow("no minor") << QByteArray("RemoteVersion=10") << false << 0u;
    QTest::newRow("missing") << QByteArray("Version=10.1") << false << 0u;
    // The text begins at byte 16380 and runs across the 16384 mark, and the parser must not find a
    // version in it.
    QTest::newRow("beyond the read") << QByteArray(16380, ' ') + "RemoteVersion=10.1" << false << 0u;
  }
  void answersNameTheRemoteVersion() {
    QFETCH(QByteArray, answer);
    QFETCH(bool, understood);
    QFETCH(uint, remote);
    uint32_t parsed = 0;
    QCOMPARE(VUpdateCheck::ParseAnswer(answer, parsed), understood);
    // The output value is checked only on success; after a refusal it is left open.
    if (understood) QCOMPARE(parsed, remote);
  }

  void clearingAlwaysCheckAnswersMinusOne_data() {
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("visit") << true << 1 << int(VDialog::IdOk);
    QTest::newRow("cancel") << true << 2 << int(VDialog::IdCancel);
    // Unticking the box outweighs the button: both visit and cancel then return -1.
    QTest::newRow("visit, unticked") << false << 1 << -1;
    QTest::newRow("cancel, unticked") << false << 2 << -1;
  }
  void clearingAlwaysCheckAnswersMinusOne() {
    QFETCH(bool, keep);
    QFETCH(int, button);
    QFETCH(int, result);
    VGetServerDialog dialog(10u << 16, (10u << 16) | 1);
    // Registered before DoModal, which blocks until the dialog has been answered.
    WhenModalDialog([&](QWidget*) {
      if (!keep) dialog.GetButton(1032)->SetCheck(0);
      dialog.GetButton(button)->click();
    });
    QCOMPARE(dialog.DoModal(), result);
  }

  void theInstallIdIsMadeOnce() {
    QSettings settings(VStudioSettings::Organisation, VStudioSettings::Application);
    // An unusable stored value must be replaced by a fresh id, not read as a number.
    settings.setValue(VStudioSettings::InstallIdKey, "not a number");
    const uint32_t id = VUpdateCheck::GetInstallId();
    bool ok = false;
    // Reads through a new QSettings object to show that the id was really stored, not just
    // returned.
    QCOMPARE(QSettings(VStudioSettings::Organisation, VStudioSettings::Application)
                 .value(VStudioSettings::InstallIdKey)
                 .toString()
                 .toULongLong(&ok),
             qulonglong(id));
    QVERIFY(ok);
    QCOMPARE(VUpdateCheck::GetInstallId(), id);
  }

  void aNewerVersionIsOfferedOncePerRun() {
    VLogSink sink;
    TestServer server;
    server.Configure();
    ServeVersion(server, "RemoteVersion=10.1", VUpdateCheck::GetInstallId());
    VStudioSettings::WriteProfileInt("CheckForUpdates", 1);
    QUrl opened;
    // Records the link instead of opening a browser; the previous opener is put back at the end.
    const VUrlOpener previous = SetHelpUrlOpener([&](const QUrl& url) { opened = url; });
    auto frame = ShownFrame();
    QVERIFY(frame);
    InstallWelcome(*frame);
    const int repetition = VUpdateCheck::GetRepetition();
    QString message;
    int dialogs = 0;
    WhenModalDialog([&](QWidget* modal) {
      auto* dialog = qobject_cast<VGetServerDialog*>(modal);
      QVERIFY(dialog);
      ++dialogs;
      message = dialog->GetMessage()->toPlainText();
      QCOMPARE(dialog->GetButton(1032)->GetCheck(), 1);
      // Unticks the box and then presses visit, the case that returns -1: the setting must go to 0
      // and no page may open.
      QTest::mouseClick(dialog->GetButton(1032), Qt::LeftButton);
      dialog->GetButton(1)->click();
    });
    FireUpdateTimer(*frame);
    QTRY_COMPARE(dialogs, 1);
    QVERIFY(message.contains("available in a new version 10.1.\nYou are currently working with an older version 10.0."));
    QTRY_COMPARE(VStudioSettings::GetProfileInt("CheckForUpdates", 1), 0);
    QVERIFY(opened.isEmpty());
    // The server also records requests for other paths, so only the update checks are picked out.
    // value(n) gives an empty entry when there are too few, which fails the comparison without
    // reading past the end.
    const auto checks = [&] {
      QList<QByteArray> asked;
      for (const QByteArray& path : server.asked)
        if (path.startsWith("/check-for-updates")) asked << path;
      return asked;
    };
    QVERIFY(checks().value(0).contains("&Repetition=" + QByteArray::number(repetition) + "&"));
    QCOMPARE(VUpdateCheck::GetRepetition(), repetition + 1);

    // With the checks on again, a second newer answer shows nothing more.
    VStudioSettings::WriteProfileInt("CheckForUpdates", 1);
    FireUpdateTimer(*frame);
    // The counter moving on shows that the second check got through; the short wait after it gives
    // an unwanted dialog time to appear.
    QTRY_COMPARE(VUpdateCheck::GetRepetition(), repetition + 2);
    QVERIFY(checks().value(1).contains("&Repetition=" + QByteArray::number(repetition + 1) + "&"));
    QTest::qWait(50);
    QCOMPARE(dialogs, 1);
    SetHelpUrlOpener(previous);
  }

  void equalVersionsAndBadAnswers() {
    TestServer server;
    server.Configure();
    ServeVersion(server, "RemoteVersion=10.0", VUpdateCheck::GetInstallId());
    std::vector<uint32_t> results;
    // The callback is also called for equal versions, so deciding whether there is anything to
    // offer is left to the caller.
    VUpdateCheck* check = StartUpdateCheck([&](uint32_t local, uint32_t remote) {
      results.push_back(local);
      results.push_back(remote);
    });
    QVERIFY(check);
    QSignalSpy done(check, &VUpdateCheck::finished);
    QVERIFY(done.wait(20000));
    QCOMPARE(results, (std::vector<uint32_t>{10u << 16, 10u << 16}));

    // A bad answer is tried three times, then given up silently.
    server.answers.clear();
    // Emptied so that the count of three below covers only the failing check.
    server.asked.clear();
    results.clear();
    // Any call would leave an entry in results, so the empty list at the end proves that a failed
    // check reports nothing but finished(false).
    check = StartUpdateCheck([&](uint32_t, uint32_t) { results.push_back(0); });
    QSignalSpy failed(check, &VUpdateCheck::finished);
    QVERIFY(failed.wait(20000));
    QCOMPARE(failed.first().first().toBool(), false);
    QCOMPARE(server.asked.size(), 3);
    QVERIFY(results.empty());
  }
};

// The class is local to this source file, so other code creates the test through this function.
QObject* NewUpdateCheckTest() { return new UpdateCheckTest; }

#include "UpdateCheckTest.moc"
