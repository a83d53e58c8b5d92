-- Step 8: the value of a kind's unique column (学号) is refused when another record of the
-- semester holds it, also in a class the teacher does not reach.
DO $$
BEGIN
    EXECUTE format('SET LOCAL ROLE %I', lumora.owner_role());
END
$$;

-- The trigger of a kind's unique column: its arguments are the column and its type. It runs as
-- the schema's owner, which the classes' row-level security does not limit, and tells no more
-- than that the value is taken (not whose it is, which the teacher may not see). Two writers of
-- the same value wait for each other, so that they cannot both pass the check.
CREATE FUNCTION lumora.guard_unique() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    column_name text := TG_ARGV[0];
    value text := to_jsonb(NEW) ->> column_name;
    taken boolean;
BEGIN
    IF value IS NULL OR (TG_OP = 'UPDATE' AND value IS NOT DISTINCT FROM to_jsonb(OLD) ->> column_name) THEN
        RETURN NEW;
    END IF;
    PERFORM pg_advisory_xact_lock(hashtext(TG_TABLE_NAME), hashtext(NEW.semester_id || '/' || value));
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM %I.%I WHERE semester_id = $1 AND %I = $2::%s AND id <> $3)',
                   TG_TABLE_SCHEMA, TG_TABLE_NAME, column_name, TG_ARGV[1])
        INTO taken USING NEW.semester_id, value, NEW.id;
    IF taken THEN
        RAISE EXCEPTION USING ERRCODE = 'LU009', COLUMN = column_name, TABLE = TG_TABLE_NAME,
            SCHEMA = TG_TABLE_SCHEMA,
            MESSAGE = format('%s %s 已经登记给了别的学生，同一学期里%s不能重复，什么也没有写入',
                             column_name, value, column_name);
    END IF;
    RETURN NEW;
END
$$;
REVOKE EXECUTE ON FUNCTION lumora.guard_unique() FROM PUBLIC;

-- Guards a kind's unique column (from the table of record kinds), with an index for the check.
CREATE FUNCTION lumora.add_unique_guard(kind text, column_name text, sql_type text)
RETURNS void LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF sql_type NOT IN ('integer', 'text', 'date') THEN
        RAISE EXCEPTION 'record kind %: unknown column type %', kind, sql_type;
    END IF;
    EXECUTE format('CREATE INDEX ON lumora.%I (semester_id, %I)', kind, column_name);
    EXECUTE format('CREATE TRIGGER unique_value BEFORE INSERT OR UPDATE OF %I ON lumora.%I '
                   'FOR EACH ROW EXECUTE FUNCTION lumora.guard_unique(%L, %L)', column_name, kind, column_name, sql_type);
END
$$;
REVOKE EXECUTE ON FUNCTION lumora.add_unique_guard(text, text, text) FROM PUBLIC;
