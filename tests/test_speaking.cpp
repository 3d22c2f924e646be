// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cmath>
#include <csignal>
#include <memory>

namespace {

// Returns false if the file cannot be opened or fewer bytes than given are written. Callers pass
// empty contents to make marker files: writing zero bytes returns 0, which equals the size, so
// that still succeeds.
bool writeFile(const QString &path, const QByteArray &contents, bool executable = false)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    // Closing first flushes the contents before the mode changes. The owner-execute bit is added
    // to the file's current permissions, not put in their place, so the scripts written here can
    // be run by exec.
    return !executable || file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
}

// Whether a 100 ms stretch of 16 kHz mono samples is louder than quiet
// speech (RMS above 2 % of full scale).
bool holdsSpeech(const QByteArray &samples)
{
    // 1600 samples are 100 ms at 16 kHz. A trailing stretch shorter than that is never checked, so
    // input under 3200 bytes, or empty input, gives false.
    constexpr int window = 1600;
    const auto *sample = reinterpret_cast<const qint16 *>(samples.constData());
    // Two bytes per sample; an odd trailing byte is ignored.
    const qsizetype count = samples.size() / 2;
    for (qsizetype start = 0; start + window <= count; start += window) {
        double sum = 0;
        for (int i = 0; i < window; ++i)
            sum += double(sample[start + i]) * sample[start + i];
        // The mean of the squares, rooted, is the window's RMS; dividing by 32768 scales it to
        // full scale. Example: a window of constant value 700 gives 700 / 32768 ≈ 0.0214, just
        // above the 0.02 line (about 655).
        if (std::sqrt(sum / window) / 32768 > 0.02)
            return true;
    }
    return false;
}

// A PulseAudio server of the test's own on a null sink, whose monitor is
// recorded to a file; each start of the server starts a new recording.
class SoundServer
{
public:
    // Only stores what each started process is given; nothing runs until start().
    explicit SoundServer(const QProcessEnvironment &environment, const QString &folder)
        : m_environment(environment)
        , m_folder(folder)
    { }
    // Killing here ensures neither the server nor the recorder outlives the object.
    ~SoundServer() { kill(); }

    bool start()
    {
        // -n loads no default script, so the only modules are the two loaded with -L: the null
        // sink named test and the native protocol with anonymous access. Clients therefore connect
        // through the runtime folder without a cookie. --daemonize=no keeps the server a child
        // that QProcess can kill, and --exit-idle-time=-1 keeps it up while no client is
        // connected.
        m_server = startProcess(QStringLiteral("pulseaudio"),
            { QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                QStringLiteral("--use-pid-file=no"), QStringLiteral("-L"),
                QStringLiteral("module-null-sink sink_name=test"), QStringLiteral("-L"),
                QStringLiteral("module-native-protocol-unix auth-anonymous=1") });
        // Polls pactl every 100 ms for up to 10 s. Each poll can itself wait up to 5 s, so the
        // loop can run a little past the deadline.
        QDeadlineTimer deadline(10000);
        while (!serverAnswers()) {
            if (deadline.hasExpired())
                return false;
            QThread::msleep(100);
        }
        // The counter gives each start its own file, e.g. recording1.raw and then recording2.raw
        // after a restart. A mark taken before the restart then names the old file.
        m_recording = m_folder + QStringLiteral("/recording%1.raw").arg(++m_recordings);
        // Records the null sink's monitor in the format holdsSpeech reads: signed 16-bit
        // little-endian, 16 kHz, one channel. The short latency keeps the file close to what is
        // playing now.
        m_recorder = startProcess(QStringLiteral("parec"),
            { QStringLiteral("--device=test.monitor"), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                QStringLiteral("--rate=16000"), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=50"),
                m_recording });
        // Only the recorder's launch is awaited, not its connection to the server.
        return m_recorder->waitForStarted();
    }

    // Ends the server at once, as a crash does.
    void kill()
    {
        // Either pointer is null before the first start. waitForFinished reaps each process before
        // the next is touched.
        for (QProcess *process : { m_server.get(), m_recorder.get() }) {
            if (process && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // Where the recording stands now.
    std::pair<QString, qint64> mark() const { return { m_recording, QFileInfo(m_recording).size() }; }

    // Whether speech was recorded since the mark.
    bool heardSince(const std::pair<QString, qint64> &mark) const
    {
        // A recording that does not exist yet reads as no speech.
        QFile file(m_recording);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        // If the server was restarted since the mark, the mark names another file, and the whole
        // new recording is searched from its start.
        if (mark.first == m_recording)
            file.seek(mark.second);
        return holdsSpeech(file.readAll());
    }

private:
    // Standard output is dropped. Standard error is appended to a log named after the program,
    // e.g. pulseaudio.log, so a restarted server adds to the earlier log instead of replacing it.
    // The caller is left to wait for the start.
    std::unique_ptr<QProcess> startProcess(const QString &program, const QStringList &arguments) const
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(m_environment);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(m_folder + QStringLiteral("/%1.log").arg(program), QIODevice::Append);
        process->start(program, arguments);
        return process;
    }

    // pactl info exits with 0 only once the server takes connections; a crash, a non-zero status
    // or 5 s without an end all count as no answer.
    bool serverAnswers() const
    {
        QProcess info;
        info.setProcessEnvironment(m_environment);
        info.start(QStringLiteral("pactl"), { QStringLiteral("info") });
        return info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0;
    }

    const QProcessEnvironment m_environment;
    const QString m_folder;
    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_recorder;
    // The file parec writes for the current start; mark() and heardSince() read it.
    QString m_recording;
    // How many times start() ran; numbers the recording files.
    int m_recordings = 0;
};

} // namespace

// The real program speaking through a real speech-dispatcher into a real
// sound server, while each goes wrong in turn. The window must keep
// answering, the program quit on request, and speech come back once the
// fault is gone.
class TestSpeaking : public QObject
{
    Q_OBJECT
public:
    // Chooses which step of speechSurvivesFaults goes wrong. Q_ENUM lets QFETCH and the test log
    // handle the value.
    enum Fault { NoFault, SoundServerKilled, DaemonKilled, NoDaemon, DaemonSilent };
    Q_ENUM(Fault)

private slots:
    void initTestCase();
    void speechSurvivesFaults_data();
    void speechSurvivesFaults();
    void cleanup();

private:
    bool setUpEnvironment();
    bool startProgram();
    // Sends the line s to the program's standard input; watch() sends p the same way.
    void pressCtrlS() { m_program.write("s\n"); }
    // Pings the program until done() or the time is up, and keeps the
    // longest time the window did not answer.
    bool watch(
        int ms, const std::function<bool()> &done = [] { return false; });
    bool pressUntilHeard(int ms);
    bool startSoundServer();
    QList<std::pair<qint64, QByteArray>> ownProcesses() const;
    void endStrayProcesses();
    qint64 daemonPid() const;

    // Built again for each row by setUpEnvironment. Shared by the sound server, the program and
    // ownProcesses, which finds the test's processes by its XDG_RUNTIME_DIR.
    QProcessEnvironment m_environment;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<SoundServer> m_sound;
    QProcess m_program;
    // Raised by watch(), reset by cleanup().
    qint64 m_longestStall = 0;
    QByteArrayList m_lines; // what the program said besides its pongs
};

void TestSpeaking::initTestCase()
{
    // A missing tool skips the whole test.
    for (const char *tool : { "pulseaudio", "pactl", "parec", "speech-dispatcher" }) {
        if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QLatin1String(tool))));
    }
    // Unlike a missing tool, an unset or wrong program path is a failure.
    QVERIFY(QFile::exists(qEnvironmentVariable("KLANGFELD_SPEAKING")));
}

void TestSpeaking::speechSurvivesFaults_data()
{
    QTest::addColumn<Fault>("fault");
    // Quit while the fault lasts, instead of once it is gone.
    QTest::addColumn<bool>("quitDuringFault");
    // Each row checks that speech comes back after the fault, except the last, which quits while
    // the fault still lasts.
    QTest::newRow("none") << NoFault << false;
    QTest::newRow("sound server killed mid-sentence, restarted") << SoundServerKilled << false;
    QTest::newRow("speech-dispatcher killed") << DaemonKilled << false;
    QTest::newRow("no speech-dispatcher at first") << NoDaemon << false;
    QTest::newRow("speech-dispatcher that never answers") << DaemonSilent << false;
    QTest::newRow("quit while speech-dispatcher never answers") << DaemonSilent << true;
}

void TestSpeaking::speechSurvivesFaults()
{
    QFETCH(Fault, fault);
    QFETCH(bool, quitDuringFault);
    // The XXXXXX is filled in by QTemporaryDir to make the folder unique.
    m_folder = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/kf-speaking-XXXXXX"));
    QVERIFY(setUpEnvironment());
    const QString folder = m_folder->path();
    const QString allowed = folder + QStringLiteral("/daemon-allowed");
    // For NoDaemon the marker is left out, so spawn-daemon refuses to start the daemon until the
    // fault goes.
    if (fault != NoDaemon)
        QVERIFY(writeFile(allowed, {}));

    m_sound = std::make_unique<SoundServer>(m_environment, folder);
    QVERIFY2(m_sound->start(), "PulseAudio did not start");

    // A daemon that takes connections and never answers.
    QLocalServer silent;
    const QString runtime = m_environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    // Listens where the test's runtime folder keeps speech-dispatcher's socket, before the program
    // starts, so a client connecting there meets a peer that accepts and never replies.
    if (fault == DaemonSilent)
        QVERIFY(silent.listen(runtime + QStringLiteral("/speech-dispatcher/speechd.sock")));

    // Fails unless the program prints its track line within 20 s.
    QVERIFY(startProgram());

    // These faults strike speech that first worked, so it is heard once before each of them.
    if (fault == NoFault || fault == SoundServerKilled || fault == DaemonKilled) {
        QVERIFY2(pressUntilHeard(60000), "speech was not heard before the fault");
        if (fault == SoundServerKilled) {
            // Marking before the press limits heardSince to the new sentence; the server is killed
            // as soon as any of it is heard.
            const auto mark = m_sound->mark();
            pressCtrlS();
            QVERIFY(watch(20000, [&] { return m_sound->heardSince(mark); }));
            m_sound->kill();
            // Keeps pinging for a second while no sound server exists.
            watch(1000);
            QVERIFY2(m_sound->start(), "PulseAudio did not start again");
        } else if (fault == DaemonKilled) {
            // The daemon is found through /proc. SIGKILL ends it without cleanup, as a crash does.
            QVERIFY(daemonPid() > 0);
            ::kill(pid_t(daemonPid()), SIGKILL);
        }
    }
    // The window answers while speech fails.
    for (int press = 0; press < 3; ++press) {
        // Three presses, each followed by 2 s of pings, measure the window while speech fails.
        pressCtrlS();
        watch(2000);
    }

    // The fault goes.
    bool heardAgain = true;
    // When quitting during the fault, heardAgain stays true, so only the quit and the stall are
    // judged.
    if (!quitDuringFault) {
        if (fault == NoDaemon)
            QVERIFY(writeFile(allowed, {}));
        // Closing removes the listening socket. For the other faults no server is listening, and
        // the call has no effect.
        silent.close();
        QElapsedTimer back;
        back.start();
        // Up to 60 s of presses, 5 s apart.
        heardAgain = pressUntilHeard(60000);
        qInfo("speech %s",
            heardAgain ? qPrintable(QStringLiteral("back after %1 s").arg(back.elapsed() / 1000.0, 0, 'f', 1))
                       : "not back");
    }
    qInfo("longest time the window did not answer: %lld ms", qint64(m_longestStall));

    // The message tells a signal from an exit status.
    QVERIFY2(m_program.state() == QProcess::Running,
        qPrintable(QStringLiteral("the program ended by itself, %1 %2")
                       .arg(m_program.exitStatus() == QProcess::CrashExit ? u"signal" : u"status")
                       .arg(m_program.exitCode())));
    QElapsedTimer quitting;
    quitting.start();
    // terminate() sends SIGTERM. NormalExit below then means the program handled the signal and
    // left by itself, rather than being ended by it.
    m_program.terminate();
    QVERIFY2(m_program.waitForFinished(5000), "the program did not quit within 5 s");
    qInfo("quit in %lld ms", qint64(quitting.elapsed()));
    QCOMPARE(m_program.exitStatus(), QProcess::NormalExit);
    // 500 ms is the longest pong delay allowed in the whole row, measured by the program itself.
    QVERIFY2(m_longestStall <= 500, qPrintable(QStringLiteral("the window stalled %1 ms").arg(m_longestStall)));
    QVERIFY(heardAgain);
}

// A runtime folder, home and config folder of the test's own; libspeechd
// starts speech-dispatcher through spawn-daemon, only while daemon-allowed
// exists. The folder's path is short: sockets lie below it.
bool TestSpeaking::setUpEnvironment()
{
    // The runtime folder must be owner-only (0700), as the XDG base directory specification
    // requires of it.
    const QString folder = m_folder->path();
    const QString runtime = folder + QStringLiteral("/run");
    if (!QDir().mkpath(runtime + QStringLiteral("/speech-dispatcher"))
        || !QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner)
        || !writeFile(folder + QStringLiteral("/spawn-daemon"),
            "#!/bin/sh\n[ -e \"${0%/*}/daemon-allowed\" ] || exit 1\nexec speech-dispatcher \"$@\"\n", true))
        return false;
    // HOME and XDG_CONFIG_HOME inside the folder keep the user's own settings away from the
    // program and the tools. The offscreen platform needs no display.
    m_environment = QProcessEnvironment::systemEnvironment();
    m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    m_environment.insert(QStringLiteral("HOME"), folder);
    m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/config"));
    m_environment.insert(QStringLiteral("SPEECHD_CMD"), folder + QStringLiteral("/spawn-daemon"));
    m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // libspeechd parses a reply with strstr over all it has read so far; with
    // AddressSanitizer's check of each call, listing speech-dispatcher's
    // voices takes minutes instead of a second.
    m_environment.insert(QStringLiteral("ASAN_OPTIONS"),
        m_environment.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":intercept_strstr=0"));
    // Each of these would point a child at the user's own session: a display, a sound server, a
    // speech-dispatcher or a session bus.
    for (const char *name :
        { "DISPLAY", "WAYLAND_DISPLAY", "PULSE_SERVER", "SPEECHD_ADDRESS", "DBUS_SESSION_BUS_ADDRESS" })
        m_environment.remove(QLatin1String(name));
    return true;
}

// Order: the log is printed only for a failed row, then the program is killed, then the sound
// server. Daemons left over are killed before the folder they live in is removed.
void TestSpeaking::cleanup()
{
    if (QTest::currentTestFailed() && m_folder) {
        QFile log(m_folder->filePath(QStringLiteral("program.log")));
        if (log.open(QIODevice::ReadOnly))
            qInfo("the program's standard error:\n%s", log.readAll().constData());
    }
    if (m_program.state() != QProcess::NotRunning) {
        m_program.kill();
        m_program.waitForFinished();
    }
    m_sound.reset();
    endStrayProcesses();
    m_folder.reset();
    // Per-row state is reset so the next row starts from nothing.
    m_longestStall = 0;
    m_lines.clear();
}

bool TestSpeaking::startProgram()
{
    // The answer scripts are placed in the config folder that the environment points the program
    // to.
    const QString scripts
        = m_environment.value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/klangfeld/scripts");
    QDir().mkpath(scripts);
    // The player's answers: title, artist, rating.
    const QList<std::pair<const char *, QByteArray>> answers { { "170", "Morning" }, { "168", "The Examples" },
        { "169", "60" } };
    // Each script only echoes its fixed answer, e.g. the script named 169 prints 60.
    for (const auto &[number, answer] : answers) {
        if (!writeFile(scripts + u'/' + QLatin1String(number), "#!/bin/sh\necho '" + answer + "'\n", true))
            return false;
    }
    m_program.setProcessEnvironment(m_environment);
    // The log cleanup() prints when a row fails.
    m_program.setStandardErrorFile(m_folder->filePath(QStringLiteral("program.log")));
    m_program.start(qEnvironmentVariable("KLANGFELD_SPEAKING"));
    // Startup counts as done once the program has printed a line reading track, caught among the
    // lines that watch() keeps.
    return m_program.waitForStarted() && watch(20000, [this] { return m_lines.contains("track\n"); });
}

bool TestSpeaking::watch(int ms, const std::function<bool()> &done)
{
    // Each round: check done, ping, wait up to 10 s for the pong, record the stall, sleep 100 ms.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (done())
            return true;
        QElapsedTimer answer;
        answer.start();
        m_program.write("p\n");
        // Wait for the pong, skipping other lines.
        QByteArray line;
        while (!line.startsWith("pong") && answer.elapsed() < 10000) {
            // Waits only when no whole line is buffered, for the time left of the 10 s. A timeout
            // or the program's end breaks the wait.
            if (!m_program.canReadLine() && !m_program.waitForReadyRead(int(10000 - answer.elapsed())))
                break;
            // waitForReadyRead may bring only part of a line, so the check is made again.
            if (m_program.canReadLine())
                line = m_program.readLine();
            if (!line.startsWith("pong"))
                m_lines << line;
        }
        // The program's own measure when it answers; the test's side of the
        // round trip is left out, as a busy machine delays that too.
        const qint64 stall = line.startsWith("pong") ? line.mid(5).trimmed().toLongLong() : answer.elapsed();
        m_longestStall = std::max(m_longestStall, stall);
        // A program that ended makes every later ping pointless.
        if (m_program.state() != QProcess::Running)
            return false;
        QThread::msleep(100);
    }
    // One last check, so a condition met during the final round still counts.
    return done();
}

bool TestSpeaking::pressUntilHeard(int ms)
{
    // Each round marks the recording, presses and gives the sentence 5 s to be heard. With the 60
    // s limit that is about twelve presses, fewer if pongs are slow.
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        const auto mark = m_sound->mark();
        pressCtrlS();
        if (watch(5000, [&] { return m_sound->heardSince(mark); }))
            return true;
    }
    return false;
}

// speech-dispatcher and its modules leave the program's process tree: they
// are found by the runtime folder the test gave them.
QList<std::pair<qint64, QByteArray>> TestSpeaking::ownProcesses() const
{
    // Without an environment, as when a row was skipped before setting it up, nothing is searched.
    QList<std::pair<qint64, QByteArray>> found;
    if (!m_environment.contains(QStringLiteral("XDG_RUNTIME_DIR")))
        return found;
    // The test process itself never matches, as only its children get this runtime folder.
    const QByteArray mine
        = "XDG_RUNTIME_DIR=" + QFile::encodeName(m_environment.value(QStringLiteral("XDG_RUNTIME_DIR")));
    // Only numeric entries are processes; entries whose environ cannot be read are passed over.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(entry));
        // The entry must equal the whole variable, so another runtime folder whose path merely
        // begins with this one does not match.
        if (isPid && environ.open(QIODevice::ReadOnly) && environ.readAll().split('\0').contains(mine)
            && commandLine.open(QIODevice::ReadOnly))
            found.append({ pid, commandLine.readAll() });
    }
    return found;
}

qint64 TestSpeaking::daemonPid() const
{
    // cmdline holds the arguments separated by NUL bytes, so startsWith tests the first argument,
    // by full path or by bare name. Returns 0 if no daemon is found.
    for (const auto &[pid, commandLine] : ownProcesses()) {
        if (commandLine.startsWith("/usr/bin/speech-dispatcher") || commandLine.startsWith("speech-dispatcher"))
            return pid;
    }
    return 0;
}

// Covers every process with the test's runtime folder, the daemon and its modules included.
void TestSpeaking::endStrayProcesses()
{
    for (const auto &process : ownProcesses())
        ::kill(pid_t(process.first), SIGKILL);
}

QTEST_GUILESS_MAIN(TestSpeaking)
#include "test_speaking.moc"
