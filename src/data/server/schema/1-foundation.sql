-- Step 1: the school's database. Runs as a superuser, in one transaction with the record
-- tables that follow it (made from the table of record kinds by lumora.create_record_table).
--
-- Two roles per database, named after it so that several schools can share one cluster and no
-- account can ever map onto a role of the cluster itself ("postgres", "pg_..."):
--   "<database>.owner"   owns every object; never logs in; may create the accounts' roles.
--   "<database>.teacher" the group of every account's role: what an account may touch at all.
-- Which rows an account reaches is decided by row-level security below, from the account's
-- classes, grade and group; the permission matrix is checked by triggers and policies.
DO $$
DECLARE
    owner_role text := current_database() || '.owner';
    teacher_role text := current_database() || '.teacher';
BEGIN
    IF octet_length(owner_role) > 63 THEN
        RAISE EXCEPTION USING ERRCODE = 'LU005',
            MESSAGE = format('数据库名“%s”太长，服务器上的数据库名最多 57 个字节', current_database());
    END IF;
    EXECUTE format('CREATE ROLE %I NOLOGIN CREATEROLE', owner_role);
    EXECUTE format('CREATE ROLE %I NOLOGIN', teacher_role);
    EXECUTE format('REVOKE ALL ON DATABASE %I FROM PUBLIC', current_database());
    EXECUTE format('GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I', current_database(), teacher_role);
    EXECUTE format('CREATE SCHEMA lumora AUTHORIZATION %I', owner_role);
    EXECUTE format('GRANT USAGE ON SCHEMA lumora TO %I', teacher_role);
    EXECUTE format('SET LOCAL ROLE %I', owner_role);
END
$$;

-- Text sorts in pinyin order, Latin names before Chinese ones, and compares without regard to
-- letter case, as the desktop files do. The collation is nondeterministic, so PostgreSQL 15
-- refuses LIKE and substring searches on these columns: a search for a part of a text casts the
-- column to a deterministic collation first (column COLLATE "und-x-icu" ILIKE pattern).
CREATE COLLATION lumora.pinyin (provider = icu, locale = 'zh-u-kr-latn-hani-ks-level2', deterministic = false);

CREATE TABLE lumora.schema_version (
    version integer PRIMARY KEY,
    applied_at timestamptz NOT NULL DEFAULT now()
);

CREATE FUNCTION lumora.owner_role() RETURNS text LANGUAGE sql STABLE
    RETURN current_database() || '.owner';
CREATE FUNCTION lumora.teacher_role() RETURNS text LANGUAGE sql STABLE
    RETURN current_database() || '.teacher';
-- The role an account logs in as: the database's name, a full stop and the account's name with
-- Latin letters in lower case (account names compare without regard to their case).
CREATE FUNCTION lumora.role_name(account text) RETURNS text LANGUAGE sql STABLE
    RETURN current_database() || '.' || lower(account COLLATE "C");

-- 学期信息 of the desktop files, one row per semester of the school.
CREATE TABLE lumora.semesters (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    学期名称 text COLLATE lumora.pinyin NOT NULL UNIQUE,
    班级 integer,
    班主任 text COLLATE lumora.pinyin,
    开始日期 date,
    结束日期 date,
    周数 integer
);

-- The classes of a semester; a grade head reaches every class of the grade.
CREATE TABLE lumora.classes (
    semester_id bigint NOT NULL REFERENCES lumora.semesters,
    class_number integer NOT NULL,
    grade text COLLATE lumora.pinyin NOT NULL DEFAULT '',
    PRIMARY KEY (semester_id, class_number)
);

-- 用户列表 of the desktop files. The password is not here: PostgreSQL keeps the role's
-- SCRAM-SHA-256 verifier (a salted, iterated hash, made by the client) and checks it at login.
CREATE TABLE lumora.accounts (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    用户组 text COLLATE lumora.pinyin NOT NULL,
    用户名 text COLLATE lumora.pinyin NOT NULL UNIQUE,
    role_name text COLLATE "C" NOT NULL UNIQUE,
    最后登录时间 text
);

CREATE TABLE lumora.class_assignments (
    account_id bigint NOT NULL REFERENCES lumora.accounts ON DELETE CASCADE,
    semester_id bigint NOT NULL,
    class_number integer NOT NULL,
    PRIMARY KEY (account_id, semester_id, class_number),
    FOREIGN KEY (semester_id, class_number) REFERENCES lumora.classes
);

CREATE TABLE lumora.grade_heads (
    account_id bigint NOT NULL REFERENCES lumora.accounts ON DELETE CASCADE,
    semester_id bigint NOT NULL REFERENCES lumora.semesters,
    grade text COLLATE lumora.pinyin NOT NULL,
    PRIMARY KEY (account_id, semester_id, grade)
);

-- The permission matrix of each group in each semester: one row per action and kind. A missing
-- row allows, as a missing row or column of the desktop permission tables does.
CREATE TABLE lumora.permissions (
    semester_id bigint NOT NULL REFERENCES lumora.semesters,
    group_name text COLLATE lumora.pinyin NOT NULL,
    action text NOT NULL,
    kind text NOT NULL,
    value text NOT NULL CHECK (value IN ('允许', '禁止')),
    PRIMARY KEY (semester_id, group_name, action, kind)
);

-- The names of the record tables, so that a function given a kind's name reaches only those.
CREATE TABLE lumora.record_kinds (
    name text PRIMARY KEY
);

-- Who is logged in, read with the owner's rights. session_user, not current_user: SET ROLE
-- cannot change it.
CREATE FUNCTION lumora.session_account_id() RETURNS bigint LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    RETURN (SELECT id FROM lumora.accounts WHERE role_name = session_user);
CREATE FUNCTION lumora.session_account_name() RETURNS text LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    RETURN coalesce((SELECT 用户名 FROM lumora.accounts WHERE role_name = session_user), session_user::text);
-- An administrator: an account of the group 管理员, or the database's owner (the technician's
-- administration tool, as a superuser).
CREATE FUNCTION lumora.is_administrator() RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
    RETURN EXISTS (SELECT 1 FROM lumora.accounts WHERE role_name = session_user AND 用户组 = '管理员')
        OR pg_has_role(session_user, (SELECT nspowner FROM pg_namespace WHERE nspname = 'lumora'), 'MEMBER');

-- The classes the logged-in account reaches: an administrator every class, a grade head every
-- class of the grade, a teacher the classes assigned to him or her. Views read with the
-- owner's rights, so the account needs no access to the tables behind them.
CREATE VIEW lumora.my_classes AS
SELECT c.semester_id, c.class_number
FROM lumora.classes c
JOIN lumora.accounts a ON a.role_name = session_user
WHERE a.用户组 = '管理员'
   OR EXISTS (SELECT 1 FROM lumora.class_assignments ca
              WHERE ca.account_id = a.id AND ca.semester_id = c.semester_id AND ca.class_number = c.class_number)
   OR EXISTS (SELECT 1 FROM lumora.grade_heads g
              WHERE g.account_id = a.id AND g.semester_id = c.semester_id AND g.grade = c.grade);

-- What the permission matrix forbids the logged-in account's group.
CREATE VIEW lumora.my_denials AS
SELECT p.semester_id, p.kind, p.action
FROM lumora.permissions p
JOIN lumora.accounts a ON a.role_name = session_user AND a.用户组 = p.group_name
WHERE p.value = '禁止';

-- Before every change of a record: the permission matrix (新增, 修改, 删除), then the stamp
-- the optimistic check reads (a version, who changed the row last and when). The stamp is set
-- here, so a client can neither skip nor forge it.
CREATE FUNCTION lumora.guard_record() RETURNS trigger LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    governed_action text := CASE TG_OP WHEN 'INSERT' THEN '新增' WHEN 'UPDATE' THEN '修改' ELSE '删除' END;
    semester bigint := CASE TG_OP WHEN 'DELETE' THEN OLD.semester_id ELSE NEW.semester_id END;
BEGIN
    IF EXISTS (SELECT 1 FROM lumora.my_denials d
               WHERE d.semester_id = semester AND d.kind = TG_TABLE_NAME AND d.action = governed_action) THEN
        RAISE EXCEPTION USING ERRCODE = 'LU003', MESSAGE = '权限不够，请联系管理员调整权限！',
            TABLE = TG_TABLE_NAME, SCHEMA = TG_TABLE_SCHEMA;
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    NEW.row_version := CASE TG_OP WHEN 'INSERT' THEN 1 ELSE OLD.row_version + 1 END;
    NEW.changed_by := lumora.session_account_name();
    NEW.changed_at := now();
    RETURN NEW;
END
$$;

-- Makes the table of one record kind: its columns (names and types from the table of record
-- kinds), the semester it belongs to, the optimistic check's stamp, the class-based row-level
-- security, the 查看 policy and the change trigger.
CREATE FUNCTION lumora.create_record_table(kind text, column_names text[], column_types text[], class_column text)
RETURNS void LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    definitions text := '';
    sql_type text;
BEGIN
    IF array_length(column_names, 1) IS DISTINCT FROM array_length(column_types, 1)
       OR NOT class_column = ANY (column_names) THEN
        RAISE EXCEPTION 'record kind % needs its columns, their types and the class column %', kind, class_column;
    END IF;
    FOR i IN 1 .. array_length(column_names, 1) LOOP
        sql_type := CASE column_types[i]
            WHEN 'integer' THEN 'integer'
            WHEN 'date' THEN 'date'
            WHEN 'text' THEN 'text COLLATE lumora.pinyin' END;
        IF sql_type IS NULL THEN
            RAISE EXCEPTION 'record kind %: unknown column type %', kind, column_types[i];
        END IF;
        definitions := definitions || format(', %I %s%s', column_names[i], sql_type,
            CASE WHEN column_names[i] = class_column THEN ' NOT NULL' ELSE '' END);
    END LOOP;
    EXECUTE format('CREATE TABLE lumora.%I (id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY, '
                   'semester_id bigint NOT NULL%s, row_version bigint NOT NULL DEFAULT 1, '
                   'changed_by text NOT NULL DEFAULT '''', changed_at timestamptz NOT NULL DEFAULT now(), '
                   'FOREIGN KEY (semester_id, %I) REFERENCES lumora.classes)',
                   kind, definitions, class_column);
    -- Pages in stored order, and the class filter.
    EXECUTE format('CREATE INDEX ON lumora.%I (semester_id, id)', kind);
    EXECUTE format('CREATE INDEX ON lumora.%I (semester_id, %I, id)', kind, class_column);
    EXECUTE format('ALTER TABLE lumora.%I ENABLE ROW LEVEL SECURITY', kind);
    EXECUTE format('CREATE POLICY reach ON lumora.%I USING ((semester_id, %I) IN '
                   '(SELECT semester_id, class_number FROM lumora.my_classes))', kind, class_column);
    EXECUTE format('CREATE POLICY may_view ON lumora.%I AS RESTRICTIVE FOR SELECT USING (semester_id NOT IN '
                   '(SELECT semester_id FROM lumora.my_denials WHERE kind = %L AND action = ''查看''))', kind, kind);
    EXECUTE format('CREATE TRIGGER guard BEFORE INSERT OR UPDATE OR DELETE ON lumora.%I '
                   'FOR EACH ROW EXECUTE FUNCTION lumora.guard_record()', kind);
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON lumora.%I TO %I', kind, lumora.teacher_role());
    INSERT INTO lumora.record_kinds (name) VALUES (kind);
END
$$;
REVOKE EXECUTE ON FUNCTION lumora.create_record_table(text, text[], text[], text) FROM PUBLIC;

-- The optimistic check: called in the transaction of an edit, before the edit, with the row
-- version the teacher saw. Locks the row, and refuses when someone changed or removed it
-- meanwhile, naming who and when. Runs with the caller's rights, so it reaches only rows the
-- caller may see.
CREATE FUNCTION lumora.claim_row(kind text, row_id bigint, seen_version bigint)
RETURNS void LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    version bigint;
    who text;
    changed timestamptz;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM lumora.record_kinds WHERE name = kind) THEN
        RAISE EXCEPTION USING ERRCODE = '42P01', MESSAGE = format('没有“%s”这种记录', kind);
    END IF;
    EXECUTE format('SELECT row_version, changed_by, changed_at FROM lumora.%I WHERE id = $1 FOR UPDATE', kind)
        INTO version, who, changed USING row_id;
    IF version IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'LU002', TABLE = kind,
            MESSAGE = '这条记录已经被别人删除了，你的修改没有保存；请重新载入后再看。';
    END IF;
    IF version <> seen_version THEN
        RAISE EXCEPTION USING ERRCODE = 'LU001', TABLE = kind,
            MESSAGE = format('这条记录已被“%s”在 %s 修改过，你的修改没有保存；请重新载入后再改。',
                             who, to_char(changed, 'YYYY-FMMM-FMDD HH24:MI')),
            DETAIL = format('%s|%s', who, to_char(changed, 'YYYY-MM-DD"T"HH24:MI:SSOF'));
    END IF;
END
$$;

-- A text bound for an INTEGER or DATE column: converted here, or refused naming the column, as
-- the desktop engine refuses it. Accepts what the desktop engine accepts.
CREATE FUNCTION lumora.integer_value(value text, column_name text) RETURNS integer
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    digits text := btrim(value, ' ');
BEGIN
    IF value IS NULL THEN
        RETURN NULL;
    END IF;
    IF digits ~ '^[+-]?[0-9]{1,18}(\.0*)?$' THEN
        digits := split_part(digits, '.', 1);
        IF digits::bigint BETWEEN -2147483648 AND 2147483647 THEN
            RETURN digits::integer;
        END IF;
    END IF;
    RAISE EXCEPTION USING ERRCODE = '22P02', COLUMN = column_name,
        MESSAGE = format('invalid integer for column %s', column_name);
END
$$;

CREATE FUNCTION lumora.date_value(value text, column_name text) RETURNS date
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    parts text[];
    year integer;
    month integer;
    day integer;
BEGIN
    IF value IS NULL THEN
        RETURN NULL;
    END IF;
    -- 2015-3-7, 2015/3/7, 2015.3.7 or 2015年3月7日, optionally followed by a time of day.
    parts := regexp_match(value, '^[ \t]*([0-9]{4})(?:([-/.])([0-9]{1,2})\2([0-9]{1,2})|年([0-9]{1,2})月([0-9]{1,2})日?)'
                                 '(?:(?:T|[ \t]+|T[ \t]*)[0-9]{1,2}:[0-9]{1,2}(?::[0-9]{1,2})?)?[ \t]*$');
    IF parts IS NOT NULL THEN
        year := parts[1]::integer;
        month := coalesce(parts[3], parts[5])::integer;
        day := coalesce(parts[4], parts[6])::integer;
        IF year >= 1 AND month BETWEEN 1 AND 12 AND day >= 1
           AND day <= extract(day FROM make_date(year, month, 1) + interval '1 month' - interval '1 day') THEN
            RETURN make_date(year, month, day);
        END IF;
    END IF;
    RAISE EXCEPTION USING ERRCODE = '22007', COLUMN = column_name,
        MESSAGE = format('invalid date for column %s', column_name);
END
$$;

-- Accounts. Each account logs in as its own role, a member of the teacher group; the client
-- sends the password's SCRAM verifier, never the password itself.
CREATE FUNCTION lumora.require_administrator() RETURNS void LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF NOT lumora.is_administrator() THEN
        RAISE EXCEPTION USING ERRCODE = 'LU004', MESSAGE = '权限不足，请以管理员登录后，再进行相关操作！';
    END IF;
END
$$;

CREATE FUNCTION lumora.require_verifier(verifier text) RETURNS void LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp AS $$
BEGIN
    IF verifier IS NULL OR verifier NOT LIKE 'SCRAM-SHA-256$%' THEN
        RAISE EXCEPTION USING ERRCODE = 'LU005', MESSAGE = '密码只能以加密后的形式交给服务器';
    END IF;
END
$$;

CREATE FUNCTION lumora.create_account(group_name text, account text, verifier text, last_login text)
RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    role text := lumora.role_name(account);
BEGIN
    PERFORM lumora.require_administrator();
    PERFORM lumora.require_verifier(verifier);
    IF octet_length(role) > 63 THEN
        RAISE EXCEPTION USING ERRCODE = 'LU005',
            MESSAGE = format('账号名“%s”太长，服务器上的账号名最多 %s 个字节', account,
                             63 - octet_length(current_database()) - 1);
    END IF;
    IF EXISTS (SELECT 1 FROM lumora.accounts WHERE 用户名 = account OR role_name = role) THEN
        RAISE EXCEPTION USING ERRCODE = 'LU006', MESSAGE = '用户名重复，请重新输入';
    END IF;
    INSERT INTO lumora.accounts (用户组, 用户名, role_name, 最后登录时间) VALUES (group_name, account, role, last_login);
    EXECUTE format('CREATE ROLE %I LOGIN PASSWORD %L IN ROLE %I', role, verifier, lumora.teacher_role());
END
$$;

CREATE FUNCTION lumora.delete_account(account text) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    role text;
BEGIN
    PERFORM lumora.require_administrator();
    FOR role IN DELETE FROM lumora.accounts WHERE 用户名 = account RETURNING role_name LOOP
        EXECUTE format('DROP ROLE IF EXISTS %I', role);
    END LOOP;
END
$$;

CREATE FUNCTION lumora.set_password(account text, verifier text) RETURNS void LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    role text;
BEGIN
    PERFORM lumora.require_verifier(verifier);
    SELECT role_name INTO role FROM lumora.accounts WHERE 用户名 = account;
    IF role IS NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'LU007', MESSAGE = format('没有账号“%s”', account);
    END IF;
    -- Everyone may change his or her own password; only an administrator another's.
    IF role <> session_user THEN
        PERFORM lumora.require_administrator();
    END IF;
    EXECUTE format('ALTER ROLE %I PASSWORD %L', role, verifier);
END
$$;

-- Row-level security of the shared tables: everyone reads the semesters and the permission
-- matrix (the client checks before it acts), administrators change them.
ALTER TABLE lumora.semesters ENABLE ROW LEVEL SECURITY;
CREATE POLICY everyone_reads ON lumora.semesters FOR SELECT USING (true);
CREATE POLICY administrators_change ON lumora.semesters USING (lumora.is_administrator());

ALTER TABLE lumora.permissions ENABLE ROW LEVEL SECURITY;
CREATE POLICY everyone_reads ON lumora.permissions FOR SELECT USING (true);
CREATE POLICY administrators_change ON lumora.permissions USING (lumora.is_administrator());

ALTER TABLE lumora.classes ENABLE ROW LEVEL SECURITY;
CREATE POLICY reach ON lumora.classes FOR SELECT
    USING ((semester_id, class_number) IN (SELECT semester_id, class_number FROM lumora.my_classes));
CREATE POLICY administrators_change ON lumora.classes USING (lumora.is_administrator());

ALTER TABLE lumora.accounts ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_or_administrator ON lumora.accounts FOR SELECT
    USING (role_name = session_user OR lumora.is_administrator());

ALTER TABLE lumora.class_assignments ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_or_administrator ON lumora.class_assignments FOR SELECT
    USING (account_id = lumora.session_account_id() OR lumora.is_administrator());
CREATE POLICY administrators_change ON lumora.class_assignments USING (lumora.is_administrator());

ALTER TABLE lumora.grade_heads ENABLE ROW LEVEL SECURITY;
CREATE POLICY own_or_administrator ON lumora.grade_heads FOR SELECT
    USING (account_id = lumora.session_account_id() OR lumora.is_administrator());
CREATE POLICY administrators_change ON lumora.grade_heads USING (lumora.is_administrator());

DO $$
BEGIN
    EXECUTE format('GRANT SELECT ON lumora.schema_version, lumora.record_kinds, lumora.accounts, '
                   'lumora.my_classes, lumora.my_denials TO %I', lumora.teacher_role());
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON lumora.semesters, lumora.classes, lumora.permissions, '
                   'lumora.class_assignments, lumora.grade_heads TO %I', lumora.teacher_role());
END
$$;
