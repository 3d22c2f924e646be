-- SPDX-FileCopyrightText: 2026 The Klangfeld developers
-- SPDX-License-Identifier: GPL-3.0-or-later

-- Listening board of Klangfeld: the program's account without a stored
-- password.
--
-- MariaDB lets every account change its own password, and the password
-- of the program's account ships with every copy: one SET PASSWORD would
-- lock every copy out. An account that logs in through PAM stores no
-- password, and the server answers SET PASSWORD for it with error 1699
-- ("not applicable"). The PAM service board/klangfeld-board.pam accepts
-- exactly the account's name with the shipped password, so the program
-- logs in as before (its client library answers PAM's password question
-- with the password it was given; under TLS as before).
--
-- Install the service first, as root, then load this file after
-- board/schema.sql and board/defences.sql:
--
--     tools/board-pam klangfeld 731942
--     mariadb -u root < board/pam.sql
--
-- Without the service every login of the program fails. A rerun of
-- schema.sql gives the account its password back until this file is loaded
-- again. The same substitution of 'klangfeld'@ as in schema.sql adapts it
-- to a build with another account name. tools/board-server (as root),
-- tools/board-cluster and the test fixture (as root) do all of this.
--
-- The server loads the PAM plugin's first version, which asks PAM within
-- the server: the second one needs its setuid helper to belong to the
-- user the server runs as, which only the system's own server has. A
-- server that runs either already keeps it.

USE `klangfeld`;

DELIMITER ;;

BEGIN NOT ATOMIC
    IF NOT EXISTS (SELECT 1 FROM information_schema.PLUGINS WHERE PLUGIN_NAME = 'pam') THEN
        INSTALL SONAME 'auth_pam_v1';
    END IF;
    -- every host entry of the program's account: those with rights on the
    -- board table, as in defences.sql
    FOR account IN (SELECT User AS user, Host AS host FROM mysql.tables_priv
                    WHERE Db = DATABASE() AND Table_name = 'Klangfeld') DO
        EXECUTE IMMEDIATE CONCAT('ALTER USER ', QUOTE(account.user), '@', QUOTE(account.host),
                                 ' IDENTIFIED VIA pam USING ', QUOTE('klangfeld-board'));
    END FOR;
END
;;

DELIMITER ;
