-- The role the lab's page (station-lab) and reports log in with: it may read every
-- table and LISTEN on the channel station_lab, nothing else.
-- Run by the server's superuser, in the lab's database, once the schema exists:
--   sudo -u postgres psql -v ON_ERROR_STOP=1 -d selfdischarge < lab_reader_role.sql
-- then give it a password with \password lab_reader.
CREATE ROLE lab_reader LOGIN;
-- Every transaction of its read-only, a second guard beside the grants.
ALTER ROLE lab_reader SET default_transaction_read_only = on;
GRANT USAGE ON SCHEMA public TO lab_reader;
GRANT SELECT ON ALL TABLES IN SCHEMA public TO lab_reader;
-- Nor temporary tables: no role of the lab's database needs them.
DO $$ BEGIN EXECUTE format('REVOKE TEMPORARY ON DATABASE %I FROM PUBLIC', current_database()); END $$;
