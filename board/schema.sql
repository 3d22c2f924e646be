-- SPDX-FileCopyrightText: 2026 The Klangfeld developers
-- SPDX-License-Identifier: GPL-3.0-or-later

-- Listening board of Klangfeld: database, tables and the program's account.
--
-- Run it as a MariaDB administrator, as often as you like; every statement
-- only creates what is missing and sets the account to exactly the rights
-- below:
--
--     mariadb -u root < board/schema.sql
--
-- The database name, account name and password are build constants of the
-- program; this file holds their defaults klangfeld, klangfeld and 731942.
-- For a build with other values substitute exactly these three tokens:
--
--     sed -e 's/`klangfeld`/`mydb`/g' \
--         -e "s/'klangfeld'@/'myuser'@/g" \
--         -e "s/'731942'/'123456'/g" board/schema.sql | mariadb -u root
--
-- (tools/board-server and tests/support/mariadb-fixture do this from
-- KLANGFELD_DB_NAME, KLANGFELD_DB_USER and KLANGFELD_DB_PASSWORD.) The
-- table `Klangfeld` starts with a capital K and is not touched by the first
-- expression.
--
-- The account's host is a parameter too: the file lets the program in over
-- the socket ('localhost') and over TCP from '127.0.0.1'. A server whose
-- copies come from elsewhere gets the account for their host as well by a
-- second run with the TCP host replaced (an address, a pattern such as
-- '10.0.0.%', or '%'; behind a proxy the proxy's address unless the PROXY
-- protocol is on, see docs/board-operations.md):
--
--     sed -e "s/@'127\.0\.0\.1'/@'10.0.0.%'/g" board/schema.sql | mariadb -u root
--
-- (tools/board-server does this for --account-host and --lan.)
--
-- Load board/defences.sql after this file: it defends the board against
-- holders of the password that ships with the program; then board/pam.sql,
-- which lets the account log in through PAM with no password of its own
-- that a session could change (this file gives it one again until then).
--
-- Needs MariaDB 10.2.2 or later (utf8mb4_nopad_bin, defaults on TEXT columns).

CREATE DATABASE IF NOT EXISTS `klangfeld`
    CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;

-- One row per listening copy, written every fifteen seconds while its
-- listening mode is on and purged three minutes after its last write.
--
-- utf8mb4 throughout: nick, city and country are free text from the settings
-- window, and a latin1 server default would refuse an emoji or cut the value.
--
-- pid is indexed and so VARCHAR; 768 characters is the widest column InnoDB
-- indexes whole in utf8mb4 (768 x 4 = 3072 bytes). The settings window
-- allows a nick of 200 characters and pid is the listener number (up to 11
-- characters with its sign) followed by the nick, so pid fits with room for
-- a longer nick from a hand-edited preferences file; nick, part of pid, gets
-- the same width. A value that is still too long is refused by the server
-- (strict mode), never cut: a cut pid would never find its own row again,
-- and the copy would insert a new row at every cycle.
--
-- pid compares byte for byte (utf8mb4_nopad_bin): listener 815 "Anna" is not
-- listener 815 "anna" nor "Anna " (a nick is not trimmed), so a copy counts,
-- updates and leaves out only its own row. nick keeps the table's
-- case-insensitive collation, because it is only the sort key of the listener
-- list.
--
-- ort, land and aimnick have no length limit in the settings window, and
-- the program publishes the player's title and artist whatever their length
-- (it displays up to 31999 characters). TEXT ends at 65535 bytes, only 16383
-- characters of four bytes; MEDIUMTEXT (16 MiB) holds all of them, and
-- InnoDB stores long values off the row either way.
--
-- initdate is the time of the row's latest write, compared by the purge with
-- the server's clock; DATETIME keeps it free of any time-zone conversion.
--
-- pid is deliberately not UNIQUE: the program counts the rows of its pid and
-- updates all of them, and a failed count makes it insert a second row.
CREATE TABLE IF NOT EXISTS `klangfeld`.`Klangfeld` (
    id        BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
    pid       VARCHAR(768) CHARACTER SET utf8mb4 COLLATE utf8mb4_nopad_bin
                  NOT NULL,
    nick      VARCHAR(768) NOT NULL DEFAULT '',
    ort       MEDIUMTEXT NOT NULL DEFAULT '',
    land      MEDIUMTEXT NOT NULL DEFAULT '',
    aimnick   MEDIUMTEXT NOT NULL DEFAULT '',
    initdate  DATETIME NOT NULL,
    interpret MEDIUMTEXT NOT NULL DEFAULT '',
    titel     MEDIUMTEXT NOT NULL DEFAULT '',
    PRIMARY KEY (id),
    -- the count of the own rows and the update of them
    KEY idx_pid (pid),
    -- the narrowest index for counting all rows; the program's purge cannot
    -- use it, since it compares DATE_ADD(initdate, ...) and not the bare
    -- column (initdate < Now() - INTERVAL 3 MINUTE could)
    KEY idx_initdate (initdate),
    -- the listener list in nick order, cut to the rows the program's random
    -- walk can reach (its session's sql_select_limit). From about 15 000
    -- rows MariaDB 10.11 walks this index backwards and reads only those
    -- rows: 4 ms instead of 50 ms at 30 000 rows, where without it the query
    -- reads every row through idx_pid and sorts them. Below that it still
    -- does so, since its price for that leaves the sort out (see
    -- docs/board-operations.md).
    KEY idx_nick (nick)
) ENGINE = InnoDB ROW_FORMAT = DYNAMIC
  DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
-- a board made before idx_nick existed
ALTER TABLE `klangfeld`.`Klangfeld` ADD INDEX IF NOT EXISTS idx_nick (nick);

-- The newest released version of each program, looked up by id (2 is
-- Klangfeld). The program shows version, whatsnew and bemerkung in a message
-- box when version, with its dots removed, is a larger number than its own.
-- Announce a release with, for example:
--
--     REPLACE INTO klangfeld.ProjektVersionen VALUES (2, '1.2.4', 'What is new', '');
CREATE TABLE IF NOT EXISTS `klangfeld`.`ProjektVersionen` (
    id        INT NOT NULL,
    version   VARCHAR(64) NOT NULL DEFAULT '',
    whatsnew  TEXT NOT NULL DEFAULT '',
    bemerkung TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (id)
) ENGINE = InnoDB ROW_FORMAT = DYNAMIC
  DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;

-- The program's account. A unix-socket connection arrives as 'localhost' and
-- a TCP one over loopback as '127.0.0.1', so both hosts are needed. The
-- password sits in every copy of the program, so the account may do no more
-- than the program's statements need: read and write board rows, read
-- versions. ALTER USER and REVOKE make a rerun restore exactly this, even on
-- an account that existed with another password or more rights.
CREATE USER IF NOT EXISTS 'klangfeld'@'localhost' IDENTIFIED BY '731942';
CREATE USER IF NOT EXISTS 'klangfeld'@'127.0.0.1' IDENTIFIED BY '731942';
ALTER USER 'klangfeld'@'localhost' IDENTIFIED BY '731942';
ALTER USER 'klangfeld'@'127.0.0.1' IDENTIFIED BY '731942';
REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'klangfeld'@'localhost', 'klangfeld'@'127.0.0.1';
GRANT SELECT, INSERT, UPDATE, DELETE ON `klangfeld`.`Klangfeld`
    TO 'klangfeld'@'localhost', 'klangfeld'@'127.0.0.1';
GRANT SELECT ON `klangfeld`.`ProjektVersionen`
    TO 'klangfeld'@'localhost', 'klangfeld'@'127.0.0.1';
