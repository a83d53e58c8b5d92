-- Step 4: the recycle bin of each semester. A record deleted from a record table is kept here whole
-- (its row as JSON, its number as the position it is put back at) until it is restored or the bin
-- is emptied; a teacher reaches the entries of his or her classes only.
DO $$
BEGIN
    EXECUTE format('SET LOCAL ROLE %I', lumora.owner_role());
END
$$;

CREATE TABLE lumora.recycle_bin (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    semester_id bigint NOT NULL,
    kind text NOT NULL REFERENCES lumora.record_kinds,
    class_number integer NOT NULL,
    position bigint NOT NULL,
    record jsonb NOT NULL,
    deleted_by text NOT NULL,
    deleted_at timestamptz NOT NULL,
    FOREIGN KEY (semester_id, class_number) REFERENCES lumora.classes
);
CREATE INDEX ON lumora.recycle_bin (semester_id, kind, id);

ALTER TABLE lumora.recycle_bin ENABLE ROW LEVEL SECURITY;
CREATE POLICY reach ON lumora.recycle_bin
    USING ((semester_id, class_number) IN (SELECT semester_id, class_number FROM lumora.my_classes));

DO $$
BEGIN
    EXECUTE format('GRANT SELECT, INSERT, DELETE ON lumora.recycle_bin TO %I', lumora.teacher_role());
END
$$;
