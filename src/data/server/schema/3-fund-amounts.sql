-- Step 3: the class funds keep 角 and 分, as the desktop files do.
DO $$
BEGIN
    EXECUTE format('SET LOCAL ROLE %I', lumora.owner_role());
END
$$;

-- 金额 held whole 元 until now; the desktop files keep two decimals, and an upload must not round
-- them away.
ALTER TABLE lumora."收支明细" ALTER COLUMN 金额 TYPE numeric(12, 2);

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
    IF digits ~ '^[+-]?[0-9]{1,10}(\.[0-9]{0,2})?$' THEN
        RETURN digits::numeric(12, 2);
    END IF;
    RAISE EXCEPTION USING ERRCODE = '22P02', COLUMN = column_name,
        MESSAGE = format('invalid amount for column %s', column_name);
END
$$;
