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
-- other names (`klangfeld` for the database, 'klangfeld'@ for the account,
-- '731942' for the password, which the guard restores when it is changed). tools/board-server and the test
-- fixture load both files.
--
-- Every kind of statement the program's account can send, and what becomes
-- of it (MariaDB 10.11, grants of board/schema.sql: SELECT, INSERT, UPDATE,
-- DELETE on Klangfeld, SELECT on ProjektVersionen):
--
--   the program's count, listener and version queries (SELECT)
--       the program sends them. Other SELECTs read without locks; one that
--       runs past statement_seconds is ended with its session (below).
--   the program's insert, update and purge, as single statements
--       the program sends them; the triggers below check and cut each row.
--   other INSERT, UPDATE, DELETE, REPLACE, INSERT ... SELECT, ON DUPLICATE
--   KEY UPDATE, multi-table forms, LOAD DATA LOCAL INFILE
--       the same triggers run for every row they touch.
--   writes inside a transaction: START TRANSACTION / BEGIN, autocommit=0,
--   XA START
--       refused (the program writes only single statements). A refused
--       UPDATE or DELETE keeps its row lock while the transaction lives,
--       like a locking read (below).
--   a prepared XA transaction left behind (XA START, a refused write or a
--   locking read, XA END, XA PREPARE, then leaving)
--       harmless: tools/board-xa-guard, which tools/board-server and
--       tools/board-cluster run beside every server, rolls back every
--       prepared XA transaction once a second (one whose session stays is
--       rolled back once the session idles out, below). MariaDB lets every
--       account run XA, a prepared transaction outlives its session, and
--       an event cannot read XA RECOVER, so the guard works from outside;
--       it needs a server that serves the board alone. The triggers make
--       it a transaction that wrote nothing; 10.11.19 gives up its row
--       locks at XA PREPARE already, other releases may keep them until
--       the guard comes. Galera nodes refuse XA outright.
--   locking reads (FOR UPDATE, LOCK IN SHARE MODE) and open transactions,
--   sessions taking turns holding a listener's row
--       harmless: tools/board-xa-guard ends a session of the account within
--       a quarter of a second once it idles inside a transaction, or once
--       it holds up another session with a statement of a second or a
--       transaction older than one; the event below ends a transaction idle
--       for 1 s, or open for transaction_seconds, where the guard does not
--       run. The program's own statements give up on a lock after 3 s.
--   SLEEP, BENCHMARK, heavy joins, recursive queries, any long statement
--       ended with its session after statement_seconds (the account's
--       MAX_STATEMENT_TIME is only a default the session may change).
--   idle sessions, many logins
--       a session idle for session_idle_seconds is ended (a copy holds one
--       for well under a second); the account may hold at most 3/4 of the
--       server's connections (MAX_USER_CONNECTIONS), so an administrator
--       always gets in. Limits per address belong to the proxy or firewall:
--       see docs/board-operations.md.
--   SET PASSWORD for the own account
--       refused as not applicable once board/pam.sql has the account log in
--       through PAM, which stores no password. An account that still has
--       one (no PAM service on this host) gets it set back within a second
--       and its sessions ended. MariaDB lets every account change its own
--       password, and a validation plugin only checks the new password's
--       strength.
--   KILL of another session of the account, KILL USER
--       not refusable: MariaDB lets a session end any session of the same
--       user name, without any privilege. A copy loses the cycle it was in;
--       a vandal who keeps at it takes every copy's cycles meanwhile. See
--       docs/board-operations.md.
--   SET SESSION variables, SET STATEMENT, user variables, GET_LOCK and the
--   other user-level locks, HANDLER, PREPARE / EXECUTE / EXECUTE IMMEDIATE,
--   DO, HELP, SHOW (own sessions, variables, status, grants, tables),
--   information_schema, CHECK / ANALYZE / OPTIMIZE / REPAIR TABLE, USE
--       harmless: they change or show only the own session and the board
--       (whose size the triggers bound), prepared statements run under
--       the same rules, and the session's time limits above end them.
--       Each power of a session has its row in the next table.
--   account management (CREATE / ALTER / DROP / RENAME USER, GRANT,
--   REVOKE, SET PASSWORD FOR another), DDL (CREATE / ALTER / DROP of
--   tables, triggers, events, routines, views, temporary tables; TRUNCATE,
--   RENAME), LOCK TABLES, BACKUP, FLUSH, KILL of other users, SET GLOBAL,
--   SHUTDOWN, INSTALL PLUGIN, replication and binary-log statements,
--   LOAD DATA INFILE and SELECT ... INTO OUTFILE, the guard tables and the
--   functions below
--       refused for want of a privilege.
--   statements larger than max_allowed_packet, connections without a
--   handshake
--       refused by the server's limits (tools/board-server sets them).
--
-- Every power a session of the program's account has over itself, and what
-- becomes of it (every variable of information_schema.SYSTEM_VARIABLES it
-- may set for its session is tried at both ends of its range by
-- tests/test_boarddefences.cpp):
--
--   timestamp, time_zone (the session's clock)
--       made harmless: the rules read the server's clock (SYSDATE(), which
--       SET TIMESTAMP does not move), stamp every row with it and judge
--       staleness by it; a write from a session in another time zone than
--       the server's is refused.
--   insert_id, auto_increment_increment, auto_increment_offset
--       made harmless: a write from a session that set them is refused, so
--       the row counter stays the server's.
--   sql_mode, character sets and collations, lc_*, old_mode, default_*,
--   div_precision_increment, explicit_defaults_for_timestamp, the
--   optimizer's and InnoDB's statistics switches, last_insert_id,
--   rand_seed*, and the rest of the list
--       cannot affect the board: triggers and functions keep the sql_mode
--       they were made with and name their collations; these change only
--       how the session's own statements read and run.
--   check_constraint_checks, foreign_key_checks, unique_checks
--       cannot affect the board: it has no constraints or foreign keys,
--       and its only unique key is the id the rules leave to the server.
--   autocommit, completion_type, transaction isolation and read-only,
--   idle_*transaction_timeout, innodb_snapshot_isolation
--       made harmless: a write inside a transaction is refused, and
--       tools/board-xa-guard and the event below end sessions that hold
--       locks beyond one statement.
--   max_statement_time, lock_wait_timeout, innodb_lock_wait_timeout,
--   wait_timeout, interactive_timeout, net_*_timeout
--       made harmless: the event below ends long statements and idle
--       sessions whatever the session set.
--   tmp_table_size, max_heap_table_size, sort_buffer_size,
--   join_buffer_size, max_recursive_iterations and other sizes,
--   max_session_mem_used
--       bounded: the server caps a session's memory (max_session_mem_used,
--       with maximum-max_session_mem_used so that no session raises it;
--       tools/board-server and tools/board-cluster set both).
--   skip_replication, wsrep_sync_wait, wsrep_osu_method and the other
--   wsrep_ variables a session may set
--       cannot affect the board: Galera ignores skip_replication, the
--       account runs no DDL, and wsrep_on, sql_log_bin need SUPER.
--   user variables, prepared statements
--       own session only, bounded by its memory cap; prepared statements
--       run under the same rules.
--   temporary tables
--       refused for want of CREATE TEMPORARY TABLES.
--   the account's own password
--       refused (board/pam.sql: the account stores none), or set back
--       within a second where PAM is not set up.
--   connection slots
--       the account may hold 3/4 of max_connections, so the administrator
--       gets in; each client address gets a share of 16 at once from the
--       proxy in front (tools/board-cluster, tools/board-server --lan);
--       without a proxy one address can take them all
--       (docs/board-operations.md).
--   row locks, GET_LOCK, HANDLER, metadata locks of own statements
--       made harmless: row locks as above; user-level locks and HANDLER
--       concern only the own session.
--   KILL of the account's other sessions
--       not refusable (above).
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
--   * publish up to the per-address cap of made-up listeners (4 by default)
--     from each address it controls (an IPv6 /64 network counts as one
--     address); telling a made-up listener from a real one would need an
--     account per listener, which the program lacks. Their nicks may sort
--     first, where a viewer's walk mostly stops: with 20 real listeners one
--     address at the cap is shown in about a third of the views;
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
-- Comparisons in the rules name their character set and collation, so the
-- rules work whatever default a database created beforehand has.
--
-- Needs MariaDB 10.5.2 or later (CONNECTION ADMIN, FOR loops over queries,
-- CREATE OR REPLACE TRIGGER), with the event scheduler on
-- (event_scheduler=ON; the line below switches it on in a running server
-- unless the server was started with event_scheduler=DISABLED).

SET GLOBAL event_scheduler = ON;
SET GLOBAL tx_isolation = 'READ-COMMITTED';

USE `klangfeld`;

-- The account the rules run as. It may look at and end other sessions
-- (PROCESS, CONNECTION ADMIN) and set the program's password back (CREATE
-- USER, and a look at the accounts) for the event that guards the sessions.
CREATE USER IF NOT EXISTS 'klangfeld'@'192.0.2.1' ACCOUNT LOCK;
ALTER USER 'klangfeld'@'192.0.2.1' ACCOUNT LOCK;
REVOKE ALL PRIVILEGES, GRANT OPTION FROM 'klangfeld'@'192.0.2.1';
GRANT ALL PRIVILEGES ON `klangfeld`.* TO 'klangfeld'@'192.0.2.1';
GRANT PROCESS, CONNECTION ADMIN, CREATE USER ON *.* TO 'klangfeld'@'192.0.2.1';
GRANT SELECT ON mysql.global_priv TO 'klangfeld'@'192.0.2.1';



-- The operator's knobs; a rerun keeps values the operator has changed:
--
--     UPDATE klangfeld.KlangfeldDefences SET value = 64 WHERE name = 'rows_per_address';
--
-- rows_per_address  fresh rows one client address (an IPv6 /64) may hold.
--                   Enough for a household behind one NAT address; every
--                   row more is a row a vandal's made-up listeners may put
--                   at the top of the listener order. A campus behind one
--                   address needs more.
-- text_length       characters kept of the nick and each text the
--                   program's account writes. A viewer takes in up to 500
--                   rows a cycle: 6 texts x 128 characters x 4 bytes plus
--                   a pid from the settings window (at most 211
--                   characters) make about 2 MB at worst; no real title,
--                   artist or place is longer.
-- session_idle_seconds, statement_seconds, transaction_seconds
--                   how long a session of the program's account may sit
--                   idle, run one statement, hold a transaction open.
CREATE TABLE IF NOT EXISTS `klangfeld`.`KlangfeldDefences` (
    name  VARCHAR(64) NOT NULL,
    value INT NOT NULL,
    PRIMARY KEY (name)
) ENGINE = InnoDB DEFAULT CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci;
INSERT IGNORE INTO `klangfeld`.`KlangfeldDefences` VALUES ('rows_per_address', 4), ('text_length', 128),
    ('session_idle_seconds', 3), ('statement_seconds', 5), ('transaction_seconds', 5);
-- the defaults of earlier versions, which let one actor fill every view
UPDATE `klangfeld`.`KlangfeldDefences` SET value = 4 WHERE name = 'rows_per_address' AND value = 16;
UPDATE `klangfeld`.`KlangfeldDefences` SET value = 128 WHERE name = 'text_length' AND value = 32000;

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

-- Limits of every host entry of the program's account (the accounts with
-- rights on the board table): room for the administrator beside them, and
-- a default statement time a session may change (the event below enforces
-- it). The server counts connections per entry, so the entries share 3/4
-- of its connections: with one entry each, 'localhost', '127.0.0.1' and
-- '%' together could take them all.
BEGIN NOT ATOMIC
    DECLARE entries INT DEFAULT (SELECT COUNT(*) FROM mysql.tables_priv
                                 WHERE Db = DATABASE() AND Table_name = 'Klangfeld');
    FOR account IN (SELECT User AS user, Host AS host FROM mysql.tables_priv
                    WHERE Db = DATABASE() AND Table_name = 'Klangfeld') DO
        EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(account.user), '@', QUOTE(account.host),
            ' WITH MAX_USER_CONNECTIONS ', GREATEST(1, @@GLOBAL.max_connections * 3 DIV 4 DIV entries),
            ' MAX_STATEMENT_TIME 5');
    END FOR;
END
;;

CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
FUNCTION `klangfeld`.board_client_is_program() RETURNS BOOLEAN
    NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
    RETURN SUBSTRING_INDEX(USER(), '@', 1) = SUBSTRING_INDEX(CURRENT_USER(), '@', 1) COLLATE utf8mb3_bin
;;

-- The address a row is known by: an IPv4 address as it is, an IPv6 address
-- as its /64 network (one household or host gets a whole /64), an IPv4
-- address mapped into IPv6 as the IPv4 address.
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
FUNCTION `klangfeld`.board_network(address VARCHAR(255) CHARACTER SET ascii COLLATE ascii_bin)
    RETURNS VARCHAR(255) CHARACTER SET ascii COLLATE ascii_bin
    DETERMINISTIC NO SQL SQL SECURITY DEFINER
BEGIN
    DECLARE bytes VARBINARY(16) DEFAULT INET6_ATON(address);
    DECLARE network CHAR(16) CHARACTER SET ascii COLLATE ascii_bin;
    IF NOT IS_IPV6(address) THEN
        RETURN address;
    END IF;
    IF IS_IPV4_MAPPED(bytes) THEN
        RETURN INET6_NTOA(SUBSTRING(bytes, 13));
    END IF;
    SET network = LOWER(HEX(LEFT(bytes, 8)));
    RETURN CONCAT_WS(':', SUBSTRING(network, 1, 4), SUBSTRING(network, 5, 4), SUBSTRING(network, 9, 4),
                     SUBSTRING(network, 13, 4), ':/64');
END
;;

-- "localhost" for a socket connection, else the IP address or IPv6 network
-- (the server runs with skip-name-resolve).
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
FUNCTION `klangfeld`.board_client_address() RETURNS VARCHAR(255) CHARACTER SET ascii COLLATE ascii_bin
    NOT DETERMINISTIC NO SQL SQL SECURITY DEFINER
    RETURN board_network(SUBSTRING_INDEX(USER(), '@', -1))
;;

-- The server's clock, which the session cannot move: NOW() follows the
-- session's SET TIMESTAMP, SYSDATE() does not (unless the server runs with
-- sysdate-is-now, which a board's server must not). Both read in the
-- session's time zone, which board_check_session holds to the server's.
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
FUNCTION `klangfeld`.board_now() RETURNS DATETIME
    NOT DETERMINISTIC NO SQL SQL SECURITY DEFINER
    RETURN SYSDATE()
;;

-- The program's purge condition on the server's clock. The purge's own
-- Now() is the start of its statement, never later than this, so every
-- row the program's purge picks is stale here too; a session whose clock
-- runs ahead picks fresh rows, and their trigger refuses the statement.
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
FUNCTION `klangfeld`.board_row_is_stale(initdate DATETIME) RETURNS BOOLEAN
    NOT DETERMINISTIC NO SQL SQL SECURITY DEFINER
    RETURN board_now() > DATE_ADD(initdate, INTERVAL "3:0" MINUTE_SECOND)
;;

CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
FUNCTION `klangfeld`.board_setting(setting VARCHAR(64) CHARACTER SET utf8mb4 COLLATE utf8mb4_unicode_ci) RETURNS INT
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
FUNCTION `klangfeld`.board_row_owner(row_id BIGINT UNSIGNED) RETURNS VARCHAR(255) CHARACTER SET ascii COLLATE ascii_bin
    NOT DETERMINISTIC READS SQL DATA SQL SECURITY DEFINER
BEGIN
    DECLARE owner VARCHAR(255) CHARACTER SET ascii COLLATE ascii_bin;
    SELECT MAX(address) INTO owner FROM `klangfeld`.`KlangfeldWriters` WHERE id = row_id;
    RETURN owner;
END
;;

-- What a writing session may not have changed for itself. Every write of
-- the program is a single statement: a write inside a transaction would
-- keep its row locks as long as the transaction lives, and a prepared XA
-- transaction outlives its session. The program never sets the session's
-- time zone, whose clock the rules read, nor its row counter: a session's
-- insert_id would put the next row's id, and the table's AUTO_INCREMENT
-- with it, where the session likes (at its end every insert fails), and
-- auto_increment_increment would make each insert skip ids.
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
PROCEDURE `klangfeld`.board_check_session()
    NOT DETERMINISTIC NO SQL SQL SECURITY DEFINER
BEGIN
    IF @@in_transaction THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'board: only single statements may write';
    END IF;
    IF @@session.time_zone <> @@global.time_zone THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'board: the session keeps the server''s time zone';
    END IF;
    IF @@session.insert_id <> 0 OR @@session.auto_increment_increment <> @@global.auto_increment_increment
       OR @@session.auto_increment_offset <> @@global.auto_increment_offset THEN
        SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'board: the row counter is the server''s';
    END IF;
END
;;
DROP PROCEDURE IF EXISTS `klangfeld`.board_refuse_transaction
;;

-- A new row: stamped with the server's clock, its texts cut, and refused
-- when its address already holds its cap of fresh rows, or when another
-- address holds a fresh row of the same pid (a copy counts and updates every
-- row of its pid, so a planted twin would make its updates fail).
-- An explicit id is dropped and a session's insert_id refused, so nobody
-- can push the counter to its end.
-- SIGNAL aborts the whole statement: a 5 000-row insert adds nothing.
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
TRIGGER `klangfeld`.board_before_insert BEFORE INSERT ON `klangfeld`.`Klangfeld` FOR EACH ROW
BEGIN
    DECLARE writer VARCHAR(255) CHARACTER SET ascii COLLATE ascii_bin DEFAULT board_client_address();
    DECLARE text_length INT DEFAULT board_setting('text_length');
    DECLARE fresh_rows INT;
    DECLARE pid_taken BOOLEAN;
    IF board_client_is_program() THEN
        CALL board_check_session();
        SET NEW.id = NULL, NEW.initdate = board_now(), NEW.nick = LEFT(NEW.nick, text_length),
            NEW.ort = LEFT(NEW.ort, text_length),
            NEW.land = LEFT(NEW.land, text_length), NEW.aimnick = LEFT(NEW.aimnick, text_length),
            NEW.interpret = LEFT(NEW.interpret, text_length), NEW.titel = LEFT(NEW.titel, text_length);
        SELECT COUNT(*) INTO fresh_rows
            FROM `klangfeld`.`KlangfeldWriters` w JOIN `klangfeld`.`Klangfeld` k ON k.id = w.id
            WHERE w.address = writer AND NOT board_row_is_stale(k.initdate);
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
    DECLARE owner VARCHAR(255) CHARACTER SET ascii COLLATE ascii_bin DEFAULT board_row_owner(OLD.id);
    IF board_client_is_program() THEN
        CALL board_check_session();
        IF owner <> board_client_address() AND NOT board_row_is_stale(OLD.initdate) THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'board: this row belongs to another address';
        END IF;
        SET NEW.id = OLD.id, NEW.pid = OLD.pid, NEW.initdate = board_now(), NEW.nick = LEFT(NEW.nick, text_length),
            NEW.ort = LEFT(NEW.ort, text_length),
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
    IF board_client_is_program() THEN
        CALL board_check_session();
        IF NOT board_row_is_stale(OLD.initdate) THEN
            SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'board: a row is removed only once it is stale';
        END IF;
    END IF;
END
;;

CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
TRIGGER `klangfeld`.board_after_delete AFTER DELETE ON `klangfeld`.`Klangfeld` FOR EACH ROW
    DELETE FROM `klangfeld`.`KlangfeldWriters` WHERE id = OLD.id
;;

-- The sessions of the program's account. A copy holds its session for well
-- under a second and sends single statements taking milliseconds, so on
-- this server a session of the account is ended, and its transaction
-- rolled back, when it
--   * sits idle for session_idle_seconds (a login kept to fill the
--     server's connections; a copy never waits for its user while
--     connected),
--   * runs one statement for statement_seconds (SLEEP, BENCHMARK, a huge
--     join; the session may have lifted its MAX_STATEMENT_TIME),
--   * keeps a transaction open while idle for a second, or for
--     transaction_seconds while it is not itself waiting for a lock (a
--     session queued behind a holder is a copy and goes on once the holder
--     is gone).
-- A changed password of an account that has one (no PAM service) is set
-- back, and every session of the account ended, so the one that changed it
-- cannot do it again at once.
-- The trade-off: on a server so overloaded that one statement of a copy
-- runs 5 s, the copy loses that cycle (it retries 15 s later).
-- On a cluster the event runs on every node for that node's sessions; it
-- must run as this account there too (see docs/board-operations.md).
CREATE OR REPLACE DEFINER = 'klangfeld'@'192.0.2.1'
EVENT `klangfeld`.board_end_long_transactions ON SCHEDULE EVERY 1 SECOND
DO BEGIN
    DECLARE account_user VARCHAR(128) CHARACTER SET utf8mb3 COLLATE utf8mb3_bin
        DEFAULT SUBSTRING_INDEX(CURRENT_USER(), '@', 1);
    DECLARE idle_seconds INT DEFAULT board_setting('session_idle_seconds');
    DECLARE statement_seconds INT DEFAULT board_setting('statement_seconds');
    DECLARE transaction_seconds INT DEFAULT board_setting('transaction_seconds');
    DECLARE password_changed BOOLEAN DEFAULT FALSE;
    -- a session that ended meanwhile is no error
    DECLARE CONTINUE HANDLER FOR SQLEXCEPTION BEGIN END;
    FOR account IN (SELECT Host AS host FROM mysql.global_priv
                    WHERE User = account_user AND Host <> '192.0.2.1'
                      AND JSON_VALUE(Priv, '$.plugin') IN ('mysql_native_password', 'mysql_old_password')
                      AND JSON_VALUE(Priv, '$.authentication_string') <> PASSWORD('731942')) DO
        EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(account_user), '@', QUOTE(account.host),
                                 ' IDENTIFIED BY ', QUOTE('731942'));
        SET password_changed = TRUE;
    END FOR;
    FOR session IN (SELECT p.ID AS id
                    FROM information_schema.PROCESSLIST p
                    LEFT JOIN information_schema.INNODB_TRX t ON t.trx_mysql_thread_id = p.ID
                    WHERE p.USER = account_user COLLATE utf8mb3_bin AND p.ID <> CONNECTION_ID()
                      AND (password_changed
                           OR (p.COMMAND = 'Sleep' AND p.TIME >= idle_seconds)
                           OR (p.COMMAND = 'Sleep' AND t.trx_id IS NOT NULL AND p.TIME >= 1)
                           OR (p.COMMAND <> 'Sleep' AND p.TIME_MS >= statement_seconds * 1000)
                           OR (t.trx_state <> 'LOCK WAIT'
                               AND t.trx_started < NOW() - INTERVAL transaction_seconds SECOND))) DO
        EXECUTE IMMEDIATE CONCAT('KILL CONNECTION ', session.id);
    END FOR;
END
;;

DELIMITER ;
