-- SPDX-FileCopyrightText: 2026 The Klangfeld developers
-- SPDX-License-Identifier: GPL-3.0-or-later

-- Listening board of Klangfeld: server-side defences of the board.
--
-- The program's password ships in every copy, so anyone can log in with the
-- program's rights and send any statement those rights allow. The rules
-- below leave every statement the program sends working as before and
-- refuse, or make harmless, what only a vandal would send. Load this file
-- after board/schema.sql, as a MariaDB administrator, as often as you like:
--
--     mariadb -u root < board/schema.sql
--     mariadb -u root < board/defences.sql
--
-- The same three substitutions as in schema.sql adapt it to a build with
-- other names (`klangfeld` for the database, 'klangfeld'@ for the account;
-- the password does not appear here). tools/board-server and the test
-- fixture load both files.
--
-- Who is who. The rules apply to the program's account only; an
-- administrator's statements pass unchanged, so the operator can still clear
-- or repair the board. The triggers, functions and the event below run as
-- the locked account 'klangfeld'@'192.0.2.1': it has the program's user
-- name (so the substitution above renames it along), an address of the
-- documentation range that is never routed (an address, not a name: with
-- skip-name-resolve a server ignores accounts with host names after a
-- restart, and triggers without their definer would refuse every write),
-- and no password or login (ACCOUNT LOCK). Inside them
-- CURRENT_USER() is this account and USER() the client's account with its
-- real address, so "the program's account" is the client whose user name
-- is the guard's user name.
--
-- What a holder of the password can still do, and why it is accepted:
--   * publish up to the per-address cap of made-up listeners (16 by default)
--     from each address it controls: telling a made-up listener from a real
--     one would need an account per listener, which the program lacks;
--   * take a pid that no running copy uses (the listener list shows every
--     pid) and keep it fresh; the listener with that pid then cannot publish
--     until the vandal stops, since a fresh row belongs to its address;
--   * copies behind one NAT address share that address: they may overwrite
--     each other's rows and share one cap.
--
-- Copies writing at the same moment. Several copies often sit behind one
-- address and write at the same instant, and no rule may make one of them
-- fail. Two things keep the statements of the program from deadlocking:
--   * Every read of the rules is a statement of its own, SELECT ... INTO.
--     MariaDB runs it as a consistent read that takes no locks, also inside
--     a trigger. A subquery in an IF, SET or RETURN of a trigger or function
--     would instead read with shared locks, because the statement that
--     fired it writes: an insert's count then held shared locks on rows
--     that a parallel update of the same address was changing while it
--     waited for that update, and InnoDB rolled one of them back. So the
--     only locks the rules take are on the guard row of the board row the
--     statement itself writes, after the lock on that board row.
--   * The server runs with transaction_isolation=READ-COMMITTED (the line
--     below sets it for new connections of a running server; the server's
--     configuration must say so too). Under the default REPEATABLE-READ
--     the update's and the purge's scans lock the gaps between rows, and an
--     insert into such a gap joins the cycle.
-- The price: a check sees the board as committed when it runs. Copies of
-- one address that insert at the very same moment each see the others'
-- rows missing, so a burst may pass the cap by one row per connection
-- (max_user_connections bounds it; the next insert is refused), and two
-- addresses inserting the same pid at the same instant both get their row.
-- Updates of one row still wait for each other, so the owner check always
-- sees the latest owner. On a Galera cluster locks are local to a node
-- anyway: statements on two nodes that write the same row conflict at
-- certification, which wsrep_retry_autocommit retries, and reads without
-- locks add no conflicts there.
--
-- Needs MariaDB 10.5.2 or later (CONNECTION ADMIN, FOR loops over queries,
-- CREATE OR REPLACE TRIGGER), with the event scheduler on
-- (event_scheduler=ON; the line below switches it on in a running server
-- unless the server was started with event_scheduler=DISABLED).

SET GLOBAL event_scheduler = ON;
SET GLOBAL tx_isolation = 'READ-COMMITTED';

USE `klangfeld`;

-- The account the rules run as. It may look at and end other sessions
-- (PROCESS, CONNECTION ADMIN) for the event that ends long transactions.
CREATE USER IF NOT EXISTS 'klangfeld'@'192.0.2.1' ACCOUNT LOCK;
ALTER USER 'klangfeld'@'192.0.2.1' ACCOUNT LOCK;
REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'klangfeld'@'192.0.2.1';
GRANT ALL PRIVILEGES ON `klangfeld`.* TO 'klangfeld'@'192.0.2.1';
GRANT PROCESS, CONNECTION ADMIN ON *.* TO 'klangfeld'@'192.0.2.1';

-- The operator's knobs; a rerun keeps values the operator has changed:
--
--     UPDATE klangfeld.KlangfeldDefences SET value = 64 WHERE name = 'rows_per_address';
--
-- rows_per_address  fresh rows one client address may hold. Generous,
--                   since many listeners may share one NAT address.
-- text_length       characters kept of each text the program's account
--                   writes. The program shows at most 31 999 characters of
--                   a title, so nothing visible is lost, and a viewer never
--                   has to take in a 16 MB title.
CREATE TABLE IF NOT EXISTS `klangfeld`.`KlangfeldDefences` (
    name  VARCHAR(64) NOT NULL,
    value INT NOT NULL,
    PRIMARY KEY (name)
) ENGINE = InnoDB DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
INSERT IGNORE INTO `klangfeld`.`KlangfeldDefences` VALUES ('rows_per_address', 16), ('text_length', 32000);

-- The client address that last wrote each board row, as the server saw it
-- (behind a proxy only with the PROXY protocol on: see
-- docs/board-operations.md). The program's account has no right on this
-- table; only the triggers below, running as the guard, write it.
CREATE TABLE IF NOT EXISTS `klangfeld`.`KlangfeldWriters` (
    id      BIGINT UNSIGNED NOT NULL,
    address VARCHAR(255) CHARACTER SET ascii COLLATE ascii_bin NOT NULL,
    PRIMARY KEY (id),
    KEY idx_address (address)
) ENGINE = InnoDB;

DELIMITER ;;

CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
FUNCTION `klangfeld`.board_client_is_program() RETURNS BOOLEAN
    NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
    RETURN SUBSTRING_INDEX(USER(), '@', 1) = SUBSTRING_INDEX(CURRENT_USER(), '@', 1)
;;

-- "localhost" for a socket connection, else the IP address (the server runs
-- with skip-name-resolve).
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
FUNCTION `klangfeld`.board_client_address() RETURNS VARCHAR(255) CHARACTER SET ascii
    NOT DETERMINISTIC NO SQL SQL SECURITY DEFINER
    RETURN SUBSTRING_INDEX(USER(), '@', -1)
;;

-- Exactly the program's purge condition, so that the purge removes exactly
-- the rows that anybody may remove or take over. NOW() is the statement's
-- start time, the same for the purge and the triggers it fires.
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
FUNCTION `klangfeld`.board_row_is_stale(initdate DATETIME) RETURNS BOOLEAN
    NOT DETERMINISTIC NO SQL SQL SECURITY DEFINER
    RETURN NOW() > DATE_ADD(initdate, INTERVAL "3:0" MINUTE_SECOND)
;;

CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
FUNCTION `klangfeld`.board_setting(setting VARCHAR(64)) RETURNS INT
    NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
BEGIN
    DECLARE setting_value INT;
    SELECT MAX(value) INTO setting_value FROM `klangfeld`.`KlangfeldDefences` WHERE name = setting;
    RETURN setting_value;
END
;;

-- The address a row belongs to; NULL for a row written by an administrator
-- or before the defences were loaded, which any address may claim.
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
FUNCTION `klangfeld`.board_row_owner(row_id BIGINT UNSIGNED) RETURNS VARCHAR(255) CHARACTER SET ascii
    NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
BEGIN
    DECLARE owner VARCHAR(255) CHARACTER SET ascii;
    SELECT MAX(address) INTO owner FROM `klangfeld`.`KlangfeldWriters` WHERE id = row_id;
    RETURN owner;
END
;;

-- A new row: stamped with the server's clock, its texts cut, and refused
-- when its address already holds its cap of fresh rows, or when another
-- address holds a fresh row of the same pid (a copy counts and updates every
-- row of its pid, so a planted twin would make its updates fail).
-- An explicit id is dropped, so nobody can push the counter to its end.
-- SIGNAL aborts the whole statement: a 5 000-row insert adds nothing.
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
TRIGGER `klangfeld`.board_before_insert BEFORE INSERT ON `klangfeld`.`Klangfeld` FOR EACH ROW
BEGIN
    DECLARE writer VARCHAR(255) CHARACTER SET ascii DEFAULT board_client_address();
    DECLARE text_length INT DEFAULT board_setting('text_length');
    DECLARE fresh_rows INT;
    DECLARE pid_taken BOOLEAN;
    IF board_client_is_program() THEN
        SET NEW.id = NULL, NEW.initdate = NOW(), NEW.ort = LEFT(NEW.ort, text_length),
            NEW.land = LEFT(NEW.land, text_length), NEW.aimnick = LEFT(NEW.aimnick, text_length),
            NEW.interpret = LEFT(NEW.interpret, text_length), NEW.titel = LEFT(NEW.titel, text_length);
        SELECT COUNT(*) INTO fresh_rows
            FROM `klangfeld`.`KlangfeldWriters` w JOIN `klangfeld`.`Klangfeld` k ON k.id = w.id
            WHERE w.address = writer AND k.initdate >= NOW() - INTERVAL 3 MINUTE;
        IF fresh_rows >= board_setting('rows_per_address') THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'board: this address holds its maximum of rows';
        END IF;
        SELECT EXISTS (SELECT 1 FROM `klangfeld`.`Klangfeld` k JOIN `klangfeld`.`KlangfeldWriters` w ON w.id = k.id
            WHERE k.pid = NEW.pid AND w.address <> writer AND NOT board_row_is_stale(k.initdate)) INTO pid_taken;
        IF pid_taken THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'board: this pid belongs to another address';
        END IF;
    END IF;
END
;;

-- A row an administrator wrote belongs to no address; the first copy that
-- updates it claims it.
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
TRIGGER `klangfeld`.board_after_insert AFTER INSERT ON `klangfeld`.`Klangfeld` FOR EACH ROW
BEGIN
    IF board_client_is_program() THEN
        REPLACE INTO `klangfeld`.`KlangfeldWriters` VALUES (NEW.id, board_client_address());
    END IF;
END
;;

-- A changed row: only its own address may change it while it is fresh.
-- A listener whose address changed (a new DSL lease, a laptop in another
-- network) keeps counting its old row and updating it, refused, until the
-- row turns stale three minutes after its last write; from then on the
-- update from the new address succeeds and moves the row to that address
-- (or a purge removes the row first and the copy inserts anew). So it is
-- back on the board after at most three minutes and never stuck.
-- id and pid stay: the program changes neither, and a changed pid would
-- plant a twin in another listener's pid.
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
TRIGGER `klangfeld`.board_before_update BEFORE UPDATE ON `klangfeld`.`Klangfeld` FOR EACH ROW
BEGIN
    DECLARE text_length INT DEFAULT board_setting('text_length');
    DECLARE owner VARCHAR(255) CHARACTER SET ascii DEFAULT board_row_owner(OLD.id);
    IF board_client_is_program() THEN
        IF owner <> board_client_address() AND NOT board_row_is_stale(OLD.initdate) THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'board: this row belongs to another address';
        END IF;
        SET NEW.id = OLD.id, NEW.pid = OLD.pid, NEW.initdate = NOW(), NEW.ort = LEFT(NEW.ort, text_length),
            NEW.land = LEFT(NEW.land, text_length), NEW.aimnick = LEFT(NEW.aimnick, text_length),
            NEW.interpret = LEFT(NEW.interpret, text_length), NEW.titel = LEFT(NEW.titel, text_length);
    END IF;
END
;;

CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
TRIGGER `klangfeld`.board_after_update AFTER UPDATE ON `klangfeld`.`Klangfeld` FOR EACH ROW
BEGIN
    IF board_client_is_program() THEN
        REPLACE INTO `klangfeld`.`KlangfeldWriters` VALUES (NEW.id, board_client_address());
    END IF;
END
;;

-- A row goes only once it is stale, the condition of the program's purge;
-- the program never deletes a fresh row. One fresh row in a DELETE aborts
-- the whole statement, so a wipe of the board deletes nothing.
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
TRIGGER `klangfeld`.board_before_delete BEFORE DELETE ON `klangfeld`.`Klangfeld` FOR EACH ROW
BEGIN
    IF board_client_is_program() AND NOT board_row_is_stale(OLD.initdate) THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'board: a row is removed only once it is stale';
    END IF;
END
;;

CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
TRIGGER `klangfeld`.board_after_delete AFTER DELETE ON `klangfeld`.`Klangfeld` FOR EACH ROW
    DELETE FROM `klangfeld`.`KlangfeldWriters` WHERE id = OLD.id
;;

-- Every statement of the program is a single autocommit statement taking
-- milliseconds. A session of the program's account whose transaction has
-- been open for 5 s holds its row locks on purpose; every copy that wants
-- those rows would wait, so the session is ended and its transaction rolled
-- back. A session that waits for a lock is left alone: it is a copy queued
-- behind the holder, and goes on once the holder is gone. The trade-off: on
-- a server so overloaded that one statement runs 5 s a copy loses that
-- cycle (it retries 15 s later).
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
EVENT `klangfeld`.board_end_long_transactions ON SCHEDULE EVERY 1 SECOND
DO BEGIN
    -- a session that ended meanwhile is no error
    DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;
    FOR session IN (SELECT t.trx_mysql_thread_id AS id
                    FROM information_schema.INNODB_TRX t
                    JOIN information_schema.PROCESSLIST p ON p.ID = t.trx_mysql_thread_id
                    WHERE p.USER = SUBSTRING_INDEX(CURRENT_USER(), '@', 1)
                      AND t.trx_state <> 'LOCK WAIT'
                      AND t.trx_started < NOW() - INTERVAL 5 SECOND) DO
        EXECUTE IMMEDIATE CONCAT('KILL CONNECTION ', session.id);
    END FOR;
END
;;

DELIMITER ;
