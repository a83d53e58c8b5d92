-- Step 5: amounts written as text are read as the desktop engine reads them.
DO $$
BEGIN
    EXECUTE format('SET LOCAL ROLE %I', lumora.owner_role());
END
$$;

-- A text bound for an amount column: converted here, or refused naming the column, as the
-- desktop engine refuses it ("12", "12.5", "-3.05"; never more than two decimals).
CREATE FUNCTION lumora.amount_value(value text, column_name text) RETURNS numeric
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    digits text := btrim(value, ' ');
BEGIN
    IF value IS NULL THEN
        RETURN NULL;
    END IF;
    IF digits ~ '^[+-]?[0-9]{1,12}(\.[0-9]{0,2})?$' THEN
        RETURN digits::numeric(14, 2);
    END IF;
    RAISE EXCEPTION USING ERRCODE = '22P02', COLUMN = column_name,
        MESSAGE = format('invalid amount for column %s', column_name);
END
$$;
