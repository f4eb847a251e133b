-- The role the lab's stations log in with: it may add stations, tests, measurements
-- and events, keep each test's latest figures and its station's status row, and read
-- them, but never delete or rewrite a measurement.
-- Roles belong to the server, so its superuser runs this, in the lab's database, once
-- the schema exists (a station that logged in as the owner made it):
--   sudo -u postgres psql -v ON_ERROR_STOP=1 -d selfdischarge < station_role.sql
-- then gives it a password with \password station (psql asks; it stands in no file).
CREATE ROLE station LOGIN;
GRANT USAGE ON SCHEMA public TO station;
GRANT SELECT ON schema_version TO station;
GRANT SELECT, INSERT ON stations, tests, measurements, events TO station;
-- A station renamed in its Station.ini, and the end of a test it started.
GRANT UPDATE (name) ON stations TO station;
GRANT UPDATE (ended_at, end_reason) ON tests TO station;
-- A test's latest figures and a station's status replace the ones before.
GRANT SELECT, INSERT, UPDATE ON test_figures, station_status TO station;
