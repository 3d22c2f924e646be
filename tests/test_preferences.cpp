#include "app/preferences.h"

#include <QtTest>

#include <unistd.h>

class TestPreferences : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writesTheFirstRunFileByteForByte();
    void loadsLines_data();
    void loadsLines();
    void missingFileIsAFirstRunEmptyFileIsNot();
    void emptyFileSavesZeroValues();
    void lineBreakInAValueCannotSetAnotherKey();
    void startCountGrowsByOneAtEachLoad();
    void failedSaveKeepsTheOldFile();
    void createsAMissingFolder();

private:
    QString filePath() const { return preferences::filePath(); }
    void writeFile(const QByteArray &contents);
    QByteArray readFile() const;

    std::unique_ptr<QTemporaryDir> m_config;
};

namespace {

const QByteArray firstRunFile
    = "#0 17345\r#1 1\r#2 Arial\r#3 16711680\r#4 55\r#5 0\r#6 -\r#7 -\r#8 -\r#9 \r#A German\r";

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
    QCOMPARE(readFile(), firstRunFile);
    QCOMPARE(QFileInfo(filePath()).fileName(), QStringLiteral("Klangfeld Einstellungen"));
}

void TestPreferences::loadsLines_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("expected");

    QTest::newRow("typeface trimmed") << QByteArray("#2   Arial  \r") << "Schriftart"
                                      << "Arial";
    QTest::newRow("only the key's blank goes") << QByteArray("#6   Max\r") << "SeeModeNick"
                                               << "  Max";
    QTest::newRow("no blank after the key") << QByteArray("#6Max\r") << "SeeModeNick"
                                            << "#6Max";
    QTest::newRow("first key and blank only") << QByteArray("#6 A#6 B\r") << "SeeModeNick"
                                              << "A#6 B";
    QTest::newRow("later duplicate wins") << QByteArray("#A Deutsch\r#A English\r") << "Sprache"
                                          << "English";
    QTest::newRow("lower-case key") << QByteArray("#a English\r") << "Sprache"
                                    << "English";
    QTest::newRow("listener number truncated") << QByteArray("#0 12.9\r") << "ID"
                                               << "12";
    QTest::newRow("negative toward zero") << QByteArray("#0 -3.7\r") << "ID"
                                          << "-3";
    QTest::newRow("huge listener number clamped") << QByteArray("#0 1e30\r") << "ID"
                                                  << "2147483647";
    QTest::newRow("mode not a number") << QByteArray("#5 x\r") << "SeeModeStatus"
                                       << "0";
    QTest::newRow("start count plus one") << QByteArray("#1 1\r") << "Programmaufrufe"
                                          << "2";
    QTest::newRow("start count not a number") << QByteArray("#1 abc\r") << "Programmaufrufe"
                                              << "1";
    QTest::newRow("colour kept as text") << QByteArray("#3 &h000000FF\r") << "Schriftfarbe"
                                         << "&h000000FF";
    QTest::newRow("other key ignored") << QByteArray("#B something\r#4 30\r") << "Schriftgroesse"
                                       << "30";
    QTest::newRow("short line ignored") << QByteArray("x\r#4 30\r") << "Schriftgroesse"
                                        << "30";
    QTest::newRow("line feeds") << QByteArray("#7 Berlin\n#8 Deutschland\n") << "SeeModeLand"
                                << "Deutschland";
    QTest::newRow("CR LF") << QByteArray("#7 Berlin\r\n#8 Deutschland\r\n") << "SeeModeOrt"
                           << "Berlin";
    QTest::newRow("UTF-8") << QByteArray("#6 Jürgen 🎧\r") << "SeeModeNick"
                           << "Jürgen 🎧";
    QTest::newRow("invalid UTF-8") << QByteArray("#6 a\xff\xfe b\r") << "SeeModeNick"
                                   << "a\uFFFD\uFFFD b";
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
    QCOMPARE(preferences::load(state), preferences::LoadResult::Loaded);
    QCOMPARE(field(state, variable), expected);
}

void TestPreferences::missingFileIsAFirstRunEmptyFileIsNot()
{
    GlobalState state;
    QCOMPARE(preferences::load(state), preferences::LoadResult::CannotOpen);
    writeFile(QByteArray());
    QCOMPARE(preferences::load(state), preferences::LoadResult::Loaded);
}

void TestPreferences::emptyFileSavesZeroValues()
{
    writeFile(QByteArray());
    GlobalState state;
    preferences::load(state);
    QCOMPARE(preferences::serialize(state), QByteArray("#0 0\r#1 0\r#2 \r#3 \r#4 \r#5 0\r#6 \r#7 \r#8 \r#9 \r#A \r"));
}

void TestPreferences::lineBreakInAValueCannotSetAnotherKey()
{
    GlobalState state;
    preferences::applyFirstRunValues(state, 17345);
    state.SeeModeNick = QStringLiteral("Max\r#5 1");
    state.SeeModeOrt = QStringLiteral("Ber\nlin");
    state.SeeModeLand = QStringLiteral("Land\r\n#0 7");
    QString error;
    QVERIFY2(preferences::save(state, &error), qPrintable(error));
    QCOMPARE(readFile().count('\r'), 11);
    QVERIFY(!readFile().contains('\n'));

    GlobalState loaded;
    QCOMPARE(preferences::load(loaded), preferences::LoadResult::Loaded);
    QCOMPARE(loaded.SeeModeStatus, 0);
    QCOMPARE(loaded.ID, 17345);
    QCOMPARE(loaded.SeeModeNick, QStringLiteral("Max #5 1"));
    QCOMPARE(loaded.SeeModeOrt, QStringLiteral("Ber lin"));
    QCOMPARE(loaded.SeeModeLand, QStringLiteral("Land  #0 7"));
}

void TestPreferences::startCountGrowsByOneAtEachLoad()
{
    writeFile(firstRunFile);
    for (int expected : { 2, 3 }) {
        GlobalState state;
        QCOMPARE(preferences::load(state), preferences::LoadResult::Loaded);
        QCOMPARE(state.Programmaufrufe, double(expected));
        QString error;
        QVERIFY(preferences::save(state, &error));
    }
    QVERIFY(readFile().contains("\r#1 3\r"));
}

void TestPreferences::failedSaveKeepsTheOldFile()
{
    writeFile(firstRunFile);
    const QString folder = QFileInfo(filePath()).absolutePath();
    // Root may write anywhere; an immutable folder stops even root.
    const bool root = ::geteuid() == 0;
    if (root) {
        if (QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), folder }) != 0)
            QSKIP("chattr cannot make the folder immutable here");
    } else {
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    GlobalState state;
    preferences::applyFirstRunValues(state, 1);
    QString error;
    const bool saved = preferences::save(state, &error);
    if (root)
        QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), folder });
    else
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readFile(), firstRunFile);
}

void TestPreferences::createsAMissingFolder()
{
    const QString nested = m_config->filePath(QStringLiteral("not/there/yet"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(nested));
    GlobalState state;
    QString error;
    QVERIFY2(preferences::save(state, &error), qPrintable(error));
    QVERIFY(QFile::exists(nested + QStringLiteral("/Klangfeld Einstellungen")));
}

QTEST_GUILESS_MAIN(TestPreferences)
#include "test_preferences.moc"
