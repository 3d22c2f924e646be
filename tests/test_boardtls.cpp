// SPDX-FileCopyrightText: 2026 The Klangfeld developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "board/boardconnection.h"
#include "board/mdlwebinterface.h"
#include "platform/base/mysqldatabase.h"
#include "platform/gui/pluginexports.h"
#include "support/boardserver.h"
#include "support/fakes.h"

#include <QFile>
#include <QTest>

// The program's board connection with and without required TLS, against a
// board server that takes only TLS and one that offers none, opened the way
// every exchange cycle opens it.
class TestBoardTls : public QObject
{
    Q_OBJECT
private slots:
    // Fails early unless both fixtures left a port file, then looks up the real plugin entry
    // points so that openCon really connects.
    void initTestCase();
    // Runs after every row: closes the connection, drops DB and empties the recorded messages, so
    // that no row sees the previous row's state or notices.
    void cleanup();
    void connection_data();
    void connection();

private:
    QStringList m_messages;
    // Members are set up in declaration order, so m_messages exists before m_boxes records into
    // it, and m_boxes before it is installed.
    RecordedMessageBoxes m_boxes { &m_messages };
    const platform::Installed<platform::MessageBoxes> m_boxesShown = platform::messageBoxes.install(&m_boxes);
};

namespace {

QString tlsServerFolder()
{
    return qEnvironmentVariable("KLANGFELD_TEST_TLS_DB_DIR");
}

// Gives 0 when the port file cannot be opened or does not hold a number, which initTestCase reads
// as a fixture that did not run.
int portIn(const QString &folder)
{
    QFile file(folder + QStringLiteral("/port"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed().toInt() : 0;
}

} // namespace

void TestBoardTls::initTestCase()
{
    QVERIFY2(BoardServer::port() > 0, "the board_server fixture did not run");
    QVERIFY2(portIn(tlsServerFolder()) > 0, "the board_server_tls fixture did not run");
    platform::lookupPluginEntryPoints();
}

void TestBoardTls::cleanup()
{
    QCoro::waitFor(mdlWebInterface::closeCon());
    mdlWebInterface::DB.reset();
    m_messages.clear();
}

void TestBoardTls::connection_data()
{
    QTest::addColumn<QString>("serverFolder");
    QTest::addColumn<bool>("requireTls");
    QTest::addColumn<QString>("caFile");
    QTest::addColumn<bool>("connects");

    const QString tlsServer = tlsServerFolder();
    const QString ownCa = tlsServer + QStringLiteral("/tls/ca.pem");
    // A build that does not require TLS is turned away by a server that accepts only TLS.
    QTest::newRow("plain build, TLS-only server") << tlsServer << false << QString() << false;
    QTest::newRow("TLS build, server's CA") << tlsServer << true << ownCa << true;
    QTest::newRow("TLS build, certificate from another CA")
        << tlsServer << true << QFINDTESTDATA("support/other-ca.pem") << false;
    // Requiring TLS fails against the plain fixture server, which offers none.
    QTest::newRow("TLS build, server without TLS") << BoardServer::folder() << true << ownCa << false;
}

void TestBoardTls::connection()
{
    QFETCH(QString, serverFolder);
    QFETCH(bool, requireTls);
    QFETCH(QString, caFile);
    QFETCH(bool, connects);

    // Starts from the program's own connection settings and changes only the host, the TLS flag
    // and the CA file.
    BoardConnection board = BoardServer::programConnection();
    board.host = QStringLiteral("127.0.0.1:%1").arg(portIn(serverFolder));
    board.requireTls = requireTls;
    board.tlsCaFile = caFile;
    replaceBoardConnection(board);

    QCOMPARE(QCoro::waitFor(mdlWebInterface::openCon()), connects);
    // Either way the user hears of a refused connection.
    QCOMPARE(m_messages.size(), connects ? 0 : 1);
    if (!connects)
        return;
    // A non-empty Ssl_cipher value for the session shows that the open connection is really
    // encrypted.
    const auto cipher
        = QCoro::waitFor(mdlWebInterface::DB->SQLSelect(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")));
    QVERIFY(cipher && !cipher->isEmpty());
    QVERIFY(!cipher->first().value(QStringLiteral("Value")).toString().isEmpty());
}

QTEST_GUILESS_MAIN(TestBoardTls)
#include "test_boardtls.moc"
