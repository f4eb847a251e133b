-- The role the lab's stations log in with: it may add stations, tests and
-- measurements and read them, but never delete or rewrite a measurement.
-- Run as the owner of the schema, in the lab's database, once the schema exists
-- (a station that logged in as the owner made it, or any station will on a
-- database where it may create tables):
--   psql -h db.lab -U lab_owner -d selfdischarge -f station_role.sql
-- then give it a password with \password station (psql asks; it stands in no file).
CREATE ROLE station LOGIN;
GRANT USAGE ON SCHEMA public TO station;
GRANT SELECT ON schema_version TO station;
GRANT SELECT, INSERT ON stations, tests, measurements TO station;
-- A station renamed in its Station.ini, and the end of a test it started.
GRANT UPDATE (name) ON stations TO station;
GRANT UPDATE (ended_at, end_reason) ON tests TO station;
