-- Step 7: the teachers of a school share its semesters. An upload of a semester the server has
-- already joins it with the uploader's classes, provided that no one else holds them and that the
-- server has no records of them yet; records of one class are never merged.
DO $$
BEGIN
    EXECUTE format('SET LOCAL ROLE %I', lumora.owner_role());
END
$$;

-- Why the session's account cannot upload these classes of the semester, in a sentence for the
-- teacher; NULL when it can (a semester not on the server yet always can). Read with the owner's
-- rights: the classes of other teachers count as well, though the account cannot see them.
CREATE FUNCTION lumora.upload_conflict(semester_name text, class_numbers integer[])
RETURNS text LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    semester bigint;
    held integer[];
    filled integer[] := '{}';
    found integer[];
    kind text;
    class_column text;
BEGIN
    SELECT id INTO semester FROM lumora.semesters WHERE 学期名称 = semester_name;
    IF semester IS NULL THEN
        RETURN NULL;
    END IF;
    -- A class of the semester out of the uploader's reach: someone else's, or the administrator's
    -- to give.
    SELECT array_agg(c.class_number ORDER BY c.class_number) INTO held
        FROM lumora.classes c
        WHERE c.semester_id = semester AND c.class_number = ANY (class_numbers)
          AND NOT EXISTS (SELECT 1 FROM lumora.my_classes m
                          WHERE m.semester_id = semester AND m.class_number = c.class_number);
    IF held IS NOT NULL THEN
        RETURN format('学校服务器上已经有学期“%s”的班级 %s，而且没有分给你：请管理员把班级分给你后再上传',
                      semester_name, array_to_string(held, '、'));
    END IF;
    -- Each record table refers to the classes through its class column.
    FOR kind, class_column IN
        SELECT k.name, a.attname
        FROM lumora.record_kinds k
        JOIN pg_catalog.pg_constraint c ON c.conrelid = format('lumora.%I', k.name)::regclass
                                       AND c.confrelid = 'lumora.classes'::regclass
        JOIN pg_catalog.pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[2]
    LOOP
        EXECUTE format('SELECT array_agg(DISTINCT %I) FROM lumora.%I WHERE semester_id = $1 AND %I = ANY ($2)',
                       class_column, kind, class_column)
            INTO found USING semester, class_numbers;
        filled := filled || coalesce(found, '{}');
    END LOOP;
    IF filled <> '{}' THEN
        RETURN format('学校服务器上已经有学期“%s”班级 %s 的记录：同一个班级的记录不会合并', semester_name,
                      (SELECT string_agg(n::text, '、' ORDER BY n) FROM (SELECT DISTINCT unnest(filled) AS n) AS d));
    END IF;
    RETURN NULL;
END
$$;

-- As before for a new semester; a semester the server has already is joined when
-- upload_conflict finds nothing against it (its name, dates and teacher stay as they are).
CREATE OR REPLACE FUNCTION lumora.adopt_semester(semester_name text, class_number integer, teacher text,
                                                 first_day date, last_day date, weeks integer,
                                                 class_numbers integer[])
RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    account bigint := lumora.session_account_id();
    semester bigint;
    conflict text;
    n integer;
BEGIN
    IF account IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'LU007', MESSAGE = '只有学校服务器上的账号才能上传自己的数据';
    END IF;
    -- Two uploads into one semester at once: the second waits, then sees the first's classes.
    SELECT id INTO semester FROM lumora.semesters WHERE 学期名称 = semester_name FOR UPDATE;
    conflict := lumora.upload_conflict(semester_name, coalesce(class_numbers, '{}'));
    IF conflict IS NOT NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'LU008', MESSAGE = conflict || '，没有上传任何数据';
    END IF;
    IF semester IS NULL THEN
        INSERT INTO lumora.semesters (学期名称, 班级, 班主任, 开始日期, 结束日期, 周数)
            VALUES (semester_name, class_number, teacher, first_day, last_day, weeks)
            RETURNING id INTO semester;
    END IF;
    FOREACH n IN ARRAY coalesce(class_numbers, '{}') LOOP
        INSERT INTO lumora.classes (semester_id, class_number) VALUES (semester, n) ON CONFLICT DO NOTHING;
        INSERT INTO lumora.class_assignments (account_id, semester_id, class_number)
            VALUES (account, semester, n) ON CONFLICT DO NOTHING;
    END LOOP;
    RETURN semester;
END
$$;
