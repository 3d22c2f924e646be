// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "app/preferences.h"
#include "platform/base/files.h"
#include "support/fullfilesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Unit tests for the preferences module, each run against a fresh temporary folder that init sets
// as XDG_CONFIG_HOME, so preferences::filePath() resolves inside it. A test writes raw bytes with
// writeFile, runs preferences::load (driven to completion with QCoro::waitFor) or
// preferences::save, then compares bytes through readFile or one member through the field helper.
// The load tests cover key parsing, trimming, number conversion, line endings, encodings and which
// kinds of file are opened at all. The save tests cover byte-exact output, turning line breaks in
// values into blanks, and keeping the old file when space, permissions or size stop the save,
// including the in-place path taken when the folder is read-only.
class TestPreferences : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writesTheFirstRunFileByteForByte();
    void loadsLines_data();
    void loadsLines();
    void missingFileIsAFirstRunEmptyFileIsNot();
    void onlyARegularFileIsRead_data();
    void onlyARegularFileIsRead();
    void emptyFileSavesZeroValues();
    void lineBreakInAValueCannotSetAnotherKey();
    void startCountGrowsByOneAtEachLoad();
    void fullDiskKeepsTheOldFile();
    void readOnlyFolder_data();
    void readOnlyFolder();
    void inPlaceSaveKilledBetweenSteps_data();
    void inPlaceSaveKilledBetweenSteps();
    void hugeFileInAReadOnlyFolderIsLeftAsItIs();
    void createsAMissingFolder();
    void savesOnlyOverARegularFile_data();
    void savesOnlyOverARegularFile();

private:
    // Tests that reset XDG_CONFIG_HOME partway through rely on this path being looked up again at
    // each call.
    QString filePath() const { return preferences::filePath(); }
    // Creates or truncates the preferences file and writes raw bytes; a failed open fails the
    // test, but QVERIFY only returns from this helper, so the calling test goes on.
    void writeFile(const QByteArray &contents);
    // Gives an empty array when the file cannot be opened, so a missing file and an empty one
    // compare alike.
    QByteArray readFile() const;

    // Replaced by init before every test; destroying the previous QTemporaryDir deletes its folder
    // along with whatever that test left in it.
    std::unique_ptr<QTemporaryDir> m_config;
};

namespace {

// The exact bytes save writes for applyFirstRunValues with 17345: eleven lines, #0 to #9 and then
// #A, each ended by a lone CR, with #9 holding an empty value.
const QByteArray firstRunFile
    = "#0 17345\r#1 1\r#2 Arial\r#3 16711680\r#4 55\r#5 0\r#6 -\r#7 -\r#8 -\r#9 \r#A German\r";

// Maps a GlobalState member name to its value as text, so data rows can name the member to check;
// numbers go through QString::number, so an ID of 12 reads "12", a Programmaufrufe of 2.0 reads
// "2", and an unknown name gives an empty string.
QString field(const GlobalState &s, const QString &name)
{
    const QHash<QString, QString> fields = {
        { QStringLiteral("ID"), QString::number(s.ID) },
        { QStringLiteral("Programmaufrufe"), QString::number(s.Programmaufrufe) },
        { QStringLiteral("Schriftart"), s.Schriftart },
        { QStringLiteral("Schriftfarbe"), s.Schriftfarbe.toText() },
        { QStringLiteral("Schriftgroesse"), s.Schriftgroesse },
        { QStringLiteral("SeeModeStatus"), QString::number(s.SeeModeStatus) },
        { QStringLiteral("SeeModeNick"), s.SeeModeNick },
        { QStringLiteral("SeeModeOrt"), s.SeeModeOrt },
        { QStringLiteral("SeeModeLand"), s.SeeModeLand },
        { QStringLiteral("SeeModeAIMNick"), s.SeeModeAIMNick },
        { QStringLiteral("Sprache"), s.Sprache },
    };
    return fields.value(name);
}

} // namespace

void TestPreferences::init()
{
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // Must be set before the first filePath() call, because the preferences path is derived from
    // it; tests that need another folder overwrite it again.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config->path()));
}

void TestPreferences::writeFile(const QByteArray &contents)
{
    QFile file(filePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

QByteArray TestPreferences::readFile() const
{
    QFile file(filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestPreferences::writesTheFirstRunFileByteForByte()
{
    GlobalState state;
    preferences::applyFirstRunValues(state, 17345);
    QString error;
    QVERIFY2(preferences::save(state, &error), qPrintable(error));
    // Byte-for-byte: the same key order, the lone CR endings and the trailing CR after #A all
    // count.
    QCOMPARE(readFile(), firstRunFile);
    QCOMPARE(QFileInfo(filePath()).fileName(), QStringLiteral("Klangfeld Einstellungen"));
}

// Each row is a file's bytes, a member name as field() knows it, and the text that member must
// hold after a single load.
void TestPreferences::loadsLines_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("expected");

    // Schriftart is trimmed on both sides, while the SeeModeNick rows keep everything after the
    // one blank that follows the key.
    QTest::newRow("typeface trimmed") << QByteArray("#2   Arial  \r") << "Schriftart"
                                      << "Arial";
    QTest::newRow("only the key's blank goes") << QByteArray("#6   Max\r") << "SeeModeNick"
                                               << "  Max";
    // Without a blank after the key, SeeModeNick is expected to hold the whole line, key included.
    QTest::newRow("no blank after the key") << QByteArray("#6Max\r") << "SeeModeNick"
                                            << "#6Max";
    // Only the first key and its blank are cut off; a second "#6 " inside the value stays as text.
    QTest::newRow("first key and blank only") << QByteArray("#6 A#6 B\r") << "SeeModeNick"
                                              << "A#6 B";
    QTest::newRow("later duplicate wins") << QByteArray("#A Deutsch\r#A English\r") << "Sprache"
                                          << "English";
    QTest::newRow("lower-case key") << QByteArray("#a English\r") << "Sprache"
                                    << "English";
    // ID takes the integer part, toward zero for negatives (-3.7 gives -3), and a value past the
    // int range saturates at 2147483647.
    QTest::newRow("listener number truncated") << QByteArray("#0 12.9\r") << "ID"
                                               << "12";
    QTest::newRow("negative toward zero") << QByteArray("#0 -3.7\r") << "ID"
                                          << "-3";
    QTest::newRow("huge listener number clamped") << QByteArray("#0 1e30\r") << "ID"
                                                  << "2147483647";
    // A non-number gives 0 for SeeModeStatus; for Programmaufrufe it also counts as 0 and still
    // gains one at load, giving "1".
    QTest::newRow("mode not a number") << QByteArray("#5 x\r") << "SeeModeStatus"
                                       << "0";
    QTest::newRow("start count plus one") << QByteArray("#1 1\r") << "Programmaufrufe"
                                          << "2";
    QTest::newRow("start count not a number") << QByteArray("#1 abc\r") << "Programmaufrufe"
                                              << "1";
    // Compared through toText(), so the colour's text comes back exactly as it was written.
    QTest::newRow("colour kept as text") << QByteArray("#3 &h000000FF\r") << "Schriftfarbe"
                                         << "&h000000FF";
    // Keys past #A and lines too short to hold a key are skipped without ending the load, so the
    // #4 line after them still counts.
    QTest::newRow("other key ignored") << QByteArray("#B something\r#4 30\r") << "Schriftgroesse"
                                       << "30";
    QTest::newRow("short line ignored") << QByteArray("x\r#4 30\r") << "Schriftgroesse"
                                        << "30";
    // A lone LF ends a line just as CR does; with CR LF the LF must not end up in the value, so
    // SeeModeOrt is "Berlin".
    QTest::newRow("line feeds") << QByteArray("#7 Berlin\n#8 Deutschland\n") << "SeeModeLand"
                                << "Deutschland";
    QTest::newRow("CR LF") << QByteArray("#7 Berlin\r\n#8 Deutschland\r\n") << "SeeModeOrt"
                           << "Berlin";
    // Values are decoded as UTF-8; each invalid byte becomes one U+FFFD rather than ending the
    // load.
    QTest::newRow("UTF-8") << QByteArray("#6 Jürgen 🎧\r") << "SeeModeNick"
                           << "Jürgen 🎧";
    QTest::newRow("invalid UTF-8") << QByteArray("#6 a\xff\xfe b\r") << "SeeModeNick"
                                   << "a\uFFFD\uFFFD b";
    // The explicit length keeps the embedded NUL, at which a plain C string would stop; the line
    // holding it must not hide the #4 line after it.
    QTest::newRow("NUL bytes") << QByteArray("#6 a\0b\r#4 20\r", 13) << "Schriftgroesse"
                               << "20";
    QTest::newRow("binary garbage before") << QByteArray("\x01\x02\xff\r\x00\r#9 aim\r", 12) << "SeeModeAIMNick"
                                           << "aim";
}

void TestPreferences::loadsLines()
{
    QFETCH(QByteArray, contents);
    QFETCH(QString, variable);
    QFETCH(QString, expected);
    writeFile(contents);
    GlobalState state;
    // Every row must still count as Loaded; only the one named member is compared afterwards.
    QCOMPARE(QCoro::waitFor(preferences::load(state)), preferences::LoadResult::Loaded);
    QCOMPARE(field(state, variable), expected);
}

void TestPreferences::missingFileIsAFirstRunEmptyFileIsNot()
{
    GlobalState state;
    // CannotOpen for a missing file is what marks a first run; a zero-byte file that exists loads
    // as Loaded.
    QCOMPARE(QCoro::waitFor(preferences::load(state)), preferences::LoadResult::CannotOpen);
    writeFile(QByteArray());
    QCOMPARE(QCoro::waitFor(preferences::load(state)), preferences::LoadResult::Loaded);
}

// A folder or FIFO at the preferences path must be refused as CannotOpen, while a symbolic link to
// a regular file is followed.
void TestPreferences::onlyARegularFileIsRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("loaded");
    // A FIFO nobody writes to would hold start-up for good.
    QTest::newRow("FIFO") << QStringLiteral("fifo") << false;
    QTest::newRow("folder") << QStringLiteral("folder") << false;
    QTest::newRow("link to a file") << QStringLiteral("link") << true;
}

void TestPreferences::onlyARegularFileIsRead()
{
    QFETCH(QString, kind);
    QFETCH(bool, loaded);
    const QByteArray path = QFile::encodeName(filePath());
    if (kind == QLatin1String("fifo"))
        QVERIFY(::mkfifo(path.constData(), 0600) == 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(filePath()));
    else {
        // The link target sits in the same temporary folder, so it is deleted with it.
        const QString target = m_config->filePath(QStringLiteral("elsewhere"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(firstRunFile);
        file.close();
        QVERIFY(QFile::link(target, filePath()));
    }
    GlobalState state;
    const auto result = QCoro::waitFor(preferences::load(state));
    QCOMPARE(result, loaded ? preferences::LoadResult::Loaded : preferences::LoadResult::CannotOpen);
    // 17345 comes from firstRunFile in the link target; for the refused kinds the test expects a
    // fresh GlobalState's ID to stay 0.
    QCOMPARE(state.ID, loaded ? 17345 : 0);
}

// A file that loads but has no lines gives empty text and 0 numbers, and Programmaufrufe stays 0
// instead of gaining one; save still writes all eleven keys in order.
void TestPreferences::emptyFileSavesZeroValues()
{
    writeFile(QByteArray());
    GlobalState state;
    QCoro::waitFor(preferences::load(state));
    QCOMPARE(preferences::serialize(state), QByteArray("#0 0\r#1 0\r#2 \r#3 \r#4 \r#5 0\r#6 \r#7 \r#8 \r#9 \r#A \r"));
}

// Each CR or LF inside a value is saved as one blank, so a value can never start a line of its own
// and set another key.
void TestPreferences::lineBreakInAValueCannotSetAnotherKey()
{
    GlobalState state;
    preferences::applyFirstRunValues(state, 17345);
    state.SeeModeNick = QStringLiteral("Max\r#5 1");
    state.SeeModeOrt = QStringLiteral("Ber\nlin");
    state.SeeModeLand = QStringLiteral("Land\r\n#0 7");
    QString error;
    QVERIFY2(preferences::save(state, &error), qPrintable(error));
    // Exactly the 11 CRs that end the 11 keys, and no LF anywhere.
    QCOMPARE(readFile().count('\r'), 11);
    QVERIFY(!readFile().contains('\n'));

    GlobalState loaded;
    QCOMPARE(QCoro::waitFor(preferences::load(loaded)), preferences::LoadResult::Loaded);
    QCOMPARE(loaded.SeeModeStatus, 0);
    QCOMPARE(loaded.ID, 17345);
    // The injected "#5 1" and "#0 7" stay text, so SeeModeStatus and ID keep their values; CR LF
    // in SeeModeLand became two blanks, "Land  #0 7".
    QCOMPARE(loaded.SeeModeNick, QStringLiteral("Max #5 1"));
    QCOMPARE(loaded.SeeModeOrt, QStringLiteral("Ber lin"));
    QCOMPARE(loaded.SeeModeLand, QStringLiteral("Land  #0 7"));
}

void TestPreferences::startCountGrowsByOneAtEachLoad()
{
    writeFile(firstRunFile);
    // Each round loads what the round before saved: the 1 in firstRunFile loads as 2 and is saved,
    // then loads as 3.
    for (int expected : { 2, 3 }) {
        GlobalState state;
        QCOMPARE(QCoro::waitFor(preferences::load(state)), preferences::LoadResult::Loaded);
        QCOMPARE(state.Programmaufrufe, double(expected));
        QString error;
        QVERIFY(preferences::save(state, &error));
    }
    // The CRs on both sides make sure it is the #1 line that holds 3, not text inside some other
    // value.
    QVERIFY(readFile().contains("\r#1 3\r"));
}

void TestPreferences::fullDiskKeepsTheOldFile()
{
    FullFileSystem disk;
    if (!disk.isValid())
        QSKIP(disk.skipReason());
    // From here on filePath() resolves inside the folder given by FullFileSystem.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(disk.path()));
    writeFile(firstRunFile);
    QVERIFY(disk.fill());

    GlobalState state;
    preferences::applyFirstRunValues(state, 32000);
    // 500 extra characters make the new contents longer than the old file.
    state.SeeModeNick = QString(500, u'n');
    QString error;
    QVERIFY(!preferences::save(state, &error));
    QVERIFY(!error.isEmpty());
    // A failed save must leave the old bytes exactly as they were.
    QCOMPARE(readFile(), firstRunFile);
    // No temporary file is left behind to fill the disk further.
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

namespace {

// Root may write anywhere; an immutable file or folder stops even root.
bool makeReadOnly(const QString &path, bool readOnly)
{
    // chattr exits non-zero where the filesystem lacks the flag, and QProcess::execute gives a
    // negative value when the tool cannot start, so both come back as false and turn into a QSKIP
    // in the callers.
    if (::geteuid() == 0)
        return QProcess::execute(
                   QStringLiteral("chattr"), { readOnly ? QStringLiteral("+i") : QStringLiteral("-i"), path })
            == 0;
    // The owner's execute bit stays set in both directions, so a folder made read-only can still
    // be entered and listed.
    const QFile::Permissions writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    return QFile::setPermissions(path, readOnly ? writable & ~QFile::Permissions(QFile::WriteOwner) : writable);
}

// Makes every write past `bytes` into any file fail, as a full disk would:
// what a file holds can be rewritten, it cannot grow.
struct FileSizeLimit
{
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // Ignoring SIGXFSZ turns a write past the limit into an EFBIG error instead of the
        // signal's default of ending the test process.
        std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit is lowered; keeping the old hard limit lets the destructor raise it
        // back without privilege.
        const rlimit limit { bytes, m_old.rlim_max };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the old limit when the object leaves scope, so only the code inside that scope is
    // capped.
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &m_old); }
    rlimit m_old {};
};

} // namespace

// With the folder read-only, each row sets whether the file itself is read-only too, whether the
// file may grow past its current size, and whether the save must succeed.
void TestPreferences::readOnlyFolder_data()
{
    QTest::addColumn<bool>("fileReadOnly");
    QTest::addColumn<bool>("noRoomToGrow");
    QTest::addColumn<bool>("saved");
    // No temporary file can be made beside it, so the file is written in place.
    QTest::newRow("file writable") << false << false << true;
    // Neither a new file beside it nor an overwrite is possible, so save must fail.
    QTest::newRow("file read-only too") << true << false << false;
    // The longer file fails past the old one's end: its first bytes are
    // already overwritten and must be put back.
    QTest::newRow("disk full while writing") << false << true << false;
}

void TestPreferences::readOnlyFolder()
{
    QFETCH(bool, fileReadOnly);
    QFETCH(bool, noRoomToGrow);
    QFETCH(bool, saved);
    writeFile(firstRunFile);
    const QString folder = QFileInfo(filePath()).absolutePath();
    if (!makeReadOnly(folder, true))
        QSKIP("cannot make the folder read-only here");
    if (fileReadOnly)
        QVERIFY(makeReadOnly(filePath(), true));

    GlobalState state;
    preferences::applyFirstRunValues(state, 1);
    // 200 'o's make the new contents longer than firstRunFile, so the in-place write has to grow
    // the file.
    state.SeeModeOrt = QString(200, u'o');
    QString error;
    bool result = false;
    {
        // The limit lives only inside this block, so the restores and reads below are not capped
        // at the old file's size.
        std::optional<FileSizeLimit> limit;
        if (noRoomToGrow)
            limit.emplace(firstRunFile.size());
        result = preferences::save(state, &error);
    }
    // Permissions are restored before any check can fail, so the QTemporaryDir can still delete
    // the folder.
    makeReadOnly(filePath(), false);
    makeReadOnly(folder, false);

    QCOMPARE(result, saved);
    QCOMPARE(error.isEmpty(), saved);
    // A failed save must leave exactly the old bytes; a successful one exactly what serialize
    // gives.
    QCOMPARE(readFile(), saved ? preferences::serialize(state) : firstRunFile);
}

// Each row names SeeModeOrt's value in the file on disk and in the state saved over it, so the new
// file comes out shorter, longer or of the same length.
void TestPreferences::inPlaceSaveKilledBetweenSteps_data()
{
    QTest::addColumn<QString>("oldPlace");
    QTest::addColumn<QString>("newPlace");
    // The old file's tail holds whole lines ("#8 -", "#9 ", "#A German")
    // that, read after the new ones, would override them.
    QTest::newRow("new file shorter") << QString(200, u'o') << QStringLiteral("Ulm");
    QTest::newRow("new file longer") << QStringLiteral("Ulm") << QString(200, u'o');
    QTest::newRow("same length") << QStringLiteral("Ulm") << QStringLiteral("Rom");
}

void TestPreferences::inPlaceSaveKilledBetweenSteps()
{
    QFETCH(QString, oldPlace);
    QFETCH(QString, newPlace);
    GlobalState oldState;
    preferences::applyFirstRunValues(oldState, 1);
    oldState.SeeModeOrt = oldPlace;
    oldState.Sprache = QStringLiteral("Deutsch");
    GlobalState newState;
    preferences::applyFirstRunValues(newState, 2);
    newState.SeeModeOrt = newPlace;
    newState.Sprache = QStringLiteral("English");

    // Writes the bytes, loads them and serializes again, so two files compare by the settings they
    // give; a failed load returns an empty array, which matches neither baseline.
    const auto loaded = [this](const QByteArray &contents) {
        writeFile(contents);
        GlobalState state;
        const auto result = QCoro::waitFor(preferences::load(state));
        return result == preferences::LoadResult::Loaded ? preferences::serialize(state) : QByteArray();
    };
    // The baselines go through a load as well, so their Programmaufrufe has gained one, just like
    // every snapshot checked below.
    const QByteArray oldSettings = loaded(preferences::serialize(oldState));
    const QByteArray newSettings = loaded(preferences::serialize(newState));

    // The old file is on disk and the folder then becomes read-only, which leaves the save only
    // the in-place path.
    writeFile(preferences::serialize(oldState));
    const QString folder = QFileInfo(filePath()).absolutePath();
    if (!makeReadOnly(folder, true))
        QSKIP("cannot make the folder read-only here");
    // What a kill after each step would leave on the disk.
    QList<QByteArray> leftBehind;
    // The observer copies the file's bytes after each step of the in-place save.
    platform::setInPlaceStepObserver([&] { leftBehind << readFile(); });
    QString error;
    const bool saved = preferences::save(newState, &error);
    // Cleared right after the save, because the observer holds references to locals of this
    // function and must not be called once they are gone.
    platform::setInPlaceStepObserver({});
    makeReadOnly(folder, false);
    QVERIFY2(saved, qPrintable(error));
    QCOMPARE(leftBehind.size(), 3); // written, synced, cut

    for (const QByteArray &contents : std::as_const(leftBehind)) {
        const QByteArray settings = loaded(contents);
        // Every snapshot must load as all of the old settings or all of the new ones, never a mix.
        QVERIFY2(settings == oldSettings || settings == newSettings, contents.constData());
    }
    // After the last step the file holds exactly the new bytes, with no old tail left.
    QCOMPARE(leftBehind.last(), preferences::serialize(newState));
}

// Overwriting in place keeps the old bytes and pads over all of them: a file
// of 64 MiB (someone else's) is refused before any of it is read.
void TestPreferences::hugeFileInAReadOnlyFolderIsLeftAsItIs()
{
    writeFile(firstRunFile);
    constexpr qint64 huge = 64 * 1024 * 1024;
    // Growing the file this way leaves a hole rather than written blocks, so the 64 MiB cost no
    // disk space.
    QVERIFY(QFile::resize(filePath(), huge)); // sparse: it costs no disk
    const QString folder = QFileInfo(filePath()).absolutePath();
    if (!makeReadOnly(folder, true))
        QSKIP("cannot make the folder read-only here");
    GlobalState state;
    preferences::applyFirstRunValues(state, 2);
    QString error;
    const bool saved = preferences::save(state, &error);
    makeReadOnly(folder, false);
    QVERIFY(!saved);
    // The refusal reason names the file's size as the cause.
    QVERIFY2(error.contains(QStringLiteral("too many")), qPrintable(error));
    QFile file(filePath());
    // Same size, and the first bytes are still the old ones: nothing was written into the file.
    QCOMPARE(file.size(), huge);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.read(firstRunFile.size()), firstRunFile);
}

void TestPreferences::createsAMissingFolder()
{
    // Three folder levels that do not exist yet; save has to create all of them before it can
    // write the file.
    const QString nested = m_config->filePath(QStringLiteral("not/there/yet"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(nested));
    GlobalState state;
    QString error;
    QVERIFY2(preferences::save(state, &error), qPrintable(error));
    QVERIFY(QFile::exists(nested + QStringLiteral("/Klangfeld Einstellungen")));
}

namespace {

// The kind and device number of what a path names, without following a link.
QPair<mode_t, dev_t> entryKind(const QString &path)
{
    struct stat entry = {};
    // A missing path gives {0, 0}, which no existing entry can give, since its type bits are never
    // 0.
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0)
        return { 0, 0 };
    // Only the type bits of st_mode are kept, so a change of permission bits alone does not count;
    // st_rdev tells one device node apart from another with other numbers.
    return { entry.st_mode & S_IFMT, entry.st_rdev };
}

} // namespace

void TestPreferences::savesOnlyOverARegularFile_data()
{
    // What is made in the test's folder, and whether the preferences path is
    // a link to it or is it itself.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughLink");
    QTest::addColumn<bool>("saved");
    // Only through a link to a regular file may a save go ahead; the link must stay and the target
    // must receive the bytes.
    QTest::newRow("link to a regular file") << u"file"_s << true << true;
    QTest::newRow("link to a FIFO") << u"fifo"_s << true << false;
    QTest::newRow("link to a device") << u"device"_s << true << false;
    QTest::newRow("link to a folder") << u"folder"_s << true << false;
    // No branch below creates anything for "nothing", so the link dangles.
    QTest::newRow("link that leads nowhere") << u"nothing"_s << true << false;
    QTest::newRow("FIFO itself") << u"fifo"_s << false << false;
    QTest::newRow("device itself") << u"device"_s << false << false;
}

void TestPreferences::savesOnlyOverARegularFile()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);
    QFETCH(bool, saved);
    // Through a link, the node is made as "target" beside the preferences path, and that path then
    // becomes a link to it.
    const QString target = throughLink ? m_config->filePath(u"target"_s) : filePath();
    const QByteArray native = QFile::encodeName(target);
    if (kind == QLatin1String("file")) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(firstRunFile);
    } else if (kind == QLatin1String("fifo")) {
        QVERIFY(::mkfifo(native.constData(), 0600) == 0);
    } else if (kind == QLatin1String("device")) {
        // The numbers of /dev/zero, but a node of the test's own.
        if (::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 5)) != 0)
            QSKIP("making a device node needs root");
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(target));
    }
    if (throughLink)
        QVERIFY(QFile::link(target, filePath()));
    // Snapshots taken without following links, to show afterwards that the save replaced or
    // changed neither entry.
    const auto linkBefore = entryKind(filePath());
    const auto targetBefore = entryKind(target);

    // EinstellungenSpeichern saves mdlGlobal, so it is reset and filled here, and the saved bytes
    // are checked against it below.
    mdlGlobal = GlobalState();
    preferences::applyFirstRunValues(mdlGlobal, 1);
    // A refused save must log one warning that matches this pattern; QTest fails the test if the
    // expected message never arrives.
    if (!saved)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^cannot save the preferences file: .*left as"_s));
    QString reason;
    QCOMPARE(preferences::EinstellungenSpeichern(&reason), saved);
    // The reason is empty exactly when the save succeeded.
    QCOMPARE(reason.isEmpty(), saved);

    QCOMPARE(entryKind(filePath()), linkBefore);
    QCOMPARE(entryKind(target), targetBefore);
    if (throughLink)
        QCOMPARE(QFileInfo(filePath()).symLinkTarget(), target);
    if (saved)
        QCOMPARE(readFile(), preferences::serialize(mdlGlobal));
    // Nothing was left beside the target either.
    QCOMPARE(QDir(m_config->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size(),
        throughLink ? (kind == QLatin1String("nothing") ? 1 : 2) : 1);
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
