-- Step 2: what each teacher keeps for himself or herself: lesson notes (the textbook systems with
-- their chapter trees, the notes per chapter name, the resource files recorded by name; the files
-- stay on the teacher's PC) and timetables. Every row belongs to one account; an account reaches
-- only its own rows.
DO $$
BEGIN
    EXECUTE format('SET LOCAL ROLE %I', lumora.owner_role());
END
$$;

CREATE TABLE lumora.textbook_systems (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    account_id bigint NOT NULL DEFAULT lumora.session_account_id() REFERENCES lumora.accounts ON DELETE CASCADE,
    项目内容 text COLLATE lumora.pinyin NOT NULL,
    UNIQUE (account_id, 项目内容)
);

-- One row per tree item, in tree order: the parent's tree index (-1 for a top-level item) and
-- the item's picture, as the desktop tree tables keep them.
CREATE TABLE lumora.chapter_items (
    system_id bigint NOT NULL REFERENCES lumora.textbook_systems ON DELETE CASCADE,
    tree_index integer NOT NULL CHECK (tree_index >= 0),
    项目内容 text COLLATE lumora.pinyin NOT NULL,
    项目索引 integer NOT NULL CHECK (项目索引 >= -1 AND 项目索引 < tree_index),
    图片索引 integer NOT NULL,
    PRIMARY KEY (system_id, tree_index)
);

-- 配套说明: the notes of a chapter, found by the chapter's name alone.
CREATE TABLE lumora.lesson_notes (
    account_id bigint NOT NULL DEFAULT lumora.session_account_id() REFERENCES lumora.accounts ON DELETE CASCADE,
    项目内容 text COLLATE lumora.pinyin NOT NULL,
    内容简介 text COLLATE lumora.pinyin,
    教学反思 text COLLATE lumora.pinyin,
    课程资源 text COLLATE lumora.pinyin,
    PRIMARY KEY (account_id, 项目内容)
);

-- A resource file copied into a chapter's folder on the teacher's PC, recorded by its folder
-- (relative to the textbook folder) and name.
CREATE TABLE lumora.resource_files (
    account_id bigint NOT NULL DEFAULT lumora.session_account_id() REFERENCES lumora.accounts ON DELETE CASCADE,
    folder text NOT NULL,
    file_name text NOT NULL,
    recorded_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (account_id, folder, file_name)
);

-- A teacher's timetables of a semester (个人课表, 班级课表): one row per grid row, the cells by
-- position; and the parameter list (参数设定), one entry per row in entry order.
CREATE TABLE lumora.timetable_rows (
    account_id bigint NOT NULL DEFAULT lumora.session_account_id() REFERENCES lumora.accounts ON DELETE CASCADE,
    semester_id bigint NOT NULL REFERENCES lumora.semesters,
    timetable text NOT NULL,
    row_index integer NOT NULL CHECK (row_index >= 0),
    cells text[] NOT NULL,
    PRIMARY KEY (account_id, semester_id, timetable, row_index)
);

CREATE TABLE lumora.timetable_parameters (
    account_id bigint NOT NULL DEFAULT lumora.session_account_id() REFERENCES lumora.accounts ON DELETE CASCADE,
    semester_id bigint NOT NULL REFERENCES lumora.semesters,
    position integer NOT NULL CHECK (position >= 0),
    参数 text,
    PRIMARY KEY (account_id, semester_id, position)
);

DO $$
DECLARE
    t text;
BEGIN
    FOREACH t IN ARRAY ARRAY['textbook_systems', 'lesson_notes', 'resource_files', 'timetable_rows',
                             'timetable_parameters'] LOOP
        EXECUTE format('ALTER TABLE lumora.%I ENABLE ROW LEVEL SECURITY', t);
        EXECUTE format('CREATE POLICY own ON lumora.%I USING (account_id = lumora.session_account_id())', t);
        EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON lumora.%I TO %I', t, lumora.teacher_role());
    END LOOP;
END
$$;

ALTER TABLE lumora.chapter_items ENABLE ROW LEVEL SECURITY;
CREATE POLICY own ON lumora.chapter_items
    USING (system_id IN (SELECT id FROM lumora.textbook_systems WHERE account_id = lumora.session_account_id()));
DO $$
BEGIN
    EXECUTE format('GRANT SELECT, INSERT, UPDATE, DELETE ON lumora.chapter_items TO %I', lumora.teacher_role());
END
$$;
