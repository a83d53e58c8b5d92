-- Step 6: a teacher moves his or her desktop semesters onto the server (上传到学校服务器).
DO $$
BEGIN
    EXECUTE format('SET LOCAL ROLE %I', lumora.owner_role());
END
$$;

-- An upload makes the semester with the uploader's classes and assigns them to the uploader, so
-- that the records that follow in the same transaction reach them. Only semesters and classes no
-- one has yet: a semester of that name on the server is refused, never merged into.
CREATE FUNCTION lumora.adopt_semester(semester_name text, class_number integer, teacher text, first_day date,
                                      last_day date, weeks integer, class_numbers integer[])
RETURNS bigint LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    account bigint := lumora.session_account_id();
    semester bigint;
    n integer;
BEGIN
    IF account IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'LU007', MESSAGE = '只有学校服务器上的账号才能上传自己的数据';
    END IF;
    IF EXISTS (SELECT 1 FROM lumora.semesters WHERE 学期名称 = semester_name) THEN
        RAISE EXCEPTION USING ERRCODE = 'LU008',
            MESSAGE = format('学校服务器上已经有学期“%s”，没有上传任何数据', semester_name);
    END IF;
    INSERT INTO lumora.semesters (学期名称, 班级, 班主任, 开始日期, 结束日期, 周数)
        VALUES (semester_name, class_number, teacher, first_day, last_day, weeks)
        RETURNING id INTO semester;
    FOREACH n IN ARRAY coalesce(class_numbers, '{}') LOOP
        INSERT INTO lumora.classes (semester_id, class_number) VALUES (semester, n) ON CONFLICT DO NOTHING;
        INSERT INTO lumora.class_assignments (account_id, semester_id, class_number)
            VALUES (account, semester, n) ON CONFLICT DO NOTHING;
    END LOOP;
    RETURN semester;
END
$$;
