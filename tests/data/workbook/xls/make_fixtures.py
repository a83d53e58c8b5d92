"""Writes the .xls files the reader tests read, into the folder given as the argument.

Most come from xlwt, a producer other than ours. Where a test needs records that xlwt does not
write (cached formula results, LABEL, RSTRING, MULRK) the BIFF stream of its last sheet is
edited record by record before xlwt wraps it into the OLE2 container, so that no stream
offsets move.
"""
import datetime
import os
import struct
import sys
import zipfile

import xlwt
from xlwt import CompoundDoc

FORMULA, STRING, LABELSST, LABEL, RSTRING, MULRK, BOF, BOUNDSHEET, SST, CONTINUE, EOF = (
    0x0006, 0x0207, 0x00FD, 0x0204, 0x00D6, 0x00BD, 0x0809, 0x0085, 0x00FC, 0x003C, 0x000A)
LONG_TEXT = "长文本" * 3000 + "end"  # 18,003 UTF-16 characters: the SST needs CONTINUE records


def records(stream):
    out, pos = [], 0
    while pos + 4 <= len(stream):
        rtype, length = struct.unpack_from("<HH", stream, pos)
        out.append([rtype, stream[pos + 4:pos + 4 + length]])
        pos += 4 + length
    return out


def join(recs):
    return b"".join(struct.pack("<HH", t, len(d)) + d for t, d in recs)


def edit_last_sheet(book, edit):
    """Passes the records of the last sheet to edit, which returns them changed."""
    recs = records(book.get_biff_data())
    last_bof = max(i for i, (t, d) in enumerate(recs) if t == BOF)
    stream = join(recs[:last_bof + 1]) + join(edit(recs[last_bof + 1:]))
    return stream


def save_stream(path, stream):
    CompoundDoc.XlsDoc().save(path, stream)


def formula_value(kind, value=None):
    if kind == "number":
        return struct.pack("<d", value)
    code = {"string": 0, "bool": 1, "error": 2, "empty": 3, "unknown": 9}[kind]
    return struct.pack("<BBBBBBH", code, 0, value or 0, 0, 0, 0, 0xFFFF)


def xl_string(text, length_format="<H"):
    wide = any(ord(c) > 0xFF for c in text)
    chars = text.encode("utf-16-le") if wide else text.encode("latin-1")
    return struct.pack(length_format, len(text)) + bytes([1 if wide else 0]) + chars


def set_formula_results(results):
    """results: per FORMULA record in order, (kind, value) or None to leave xlwt's own."""
    def edit(recs):
        out, n = [], 0
        for rtype, data in recs:
            if rtype == FORMULA:
                result = results[n] if n < len(results) else None
                n += 1
                if result:
                    kind, value = result
                    data = data[:6] + formula_value(kind, value if kind != "string" else None) + data[14:]
                    out.append([rtype, data])
                    if kind == "string" and value is not None:
                        out.append([STRING, xl_string(value)])
                    continue
            out.append([rtype, data])
        return out
    return edit


def values_book(path):
    book = xlwt.Workbook(encoding="utf-8")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    time_style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
    sheet = book.add_sheet("Sheet1")
    for c, name in enumerate(["姓名", "学号", "出生日期", "身高", "备注", "布尔", "时刻"]):
        sheet.write(0, c, name)
    sheet.write(1, 0, "张三")
    sheet.write(1, 1, 20150307)
    sheet.write(1, 2, datetime.date(2009, 3, 7), date_style)
    sheet.write(1, 3, 1.62)
    sheet.write(1, 4, LONG_TEXT)
    sheet.write(1, 5, True)
    sheet.write(1, 6, datetime.datetime(2021, 9, 1, 7, 30, 15), time_style)
    # row 3 (index 2) stays empty
    sheet.write(3, 0, "Zoë")
    sheet.write(3, 1, -42)
    sheet.write(3, 3, 1e15 + 0.5)
    sheet.write(3, 5, False)
    other = book.add_sheet("学生 名单")
    other.write(0, 0, "班级")
    other.write(1, 0, 3)
    book.save(path)


def formats_book(path):
    """Column A: a number format; column B: 45000.25 shown in it."""
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    sheet.write(0, 0, "格式")
    sheet.write(0, 1, "值")
    codes = ['yyyy"年"m"月"d"日"', "h:mm", "mm:ss", "[h]:mm:ss", "0.00", "m/d", "d-mmm",
             "[$-804]yyyy/m/d", '"dd"0', "General", "h:mm AM/PM", "mmm-yy", "0.00E+00", "\\d0",
             'hh"时"mm"分"', "[Red]0.00", '0" 天"', "@"]
    for r, code in enumerate(codes, start=1):
        sheet.write(r, 0, code)
        sheet.write(r, 1, 45000.25, xlwt.easyxf(num_format_str=code))
    book.save(path)


def formulas_book(path, results):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    sheet.write(0, 0, "标题")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    for r in range(1, len(results) + 1):
        sheet.write(r, 2, xlwt.Formula("1+1"), date_style if r == 5 else xlwt.Style.default_style)
    save_stream(path, edit_last_sheet(book, set_formula_results(results)))


def records_book(path):
    """Cells in the records xlwt never writes: LABEL, RSTRING, MULRK."""
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    sheet.write(0, 0, "A")
    sheet.write(1, 0, "placeholder")

    def edit(recs):
        out = []
        for rtype, data in recs:
            if rtype == LABELSST and struct.unpack_from("<H", data)[0] == 1:
                out.append([LABEL, data[:6] + xl_string("王小明")])
                out.append([RSTRING, struct.pack("<HHH", 1, 1, 15) + xl_string("rich")
                            + struct.pack("<H", 1) + struct.pack("<HH", 0, 0)])
                rk_int = (1234 << 2) | 2
                rk_cents = (1234 << 2) | 3  # 12.34
                rk_float = struct.unpack("<Q", struct.pack("<d", 2.5))[0] >> 32
                out.append([MULRK, struct.pack("<HH", 2, 0)
                            + b"".join(struct.pack("<HI", 15, rk) for rk in (rk_int, rk_cents, rk_float))
                            + struct.pack("<H", 2)])
                continue
            out.append([rtype, data])
        return out
    save_stream(path, edit_last_sheet(book, edit))


def dates_1904_book(path):
    book = xlwt.Workbook(encoding="utf-8")
    book.set_dates_1904(True)
    sheet = book.add_sheet("Sheet1")
    sheet.write(0, 0, "日期")
    sheet.write(1, 0, datetime.date(2009, 3, 7), xlwt.easyxf(num_format_str="yyyy-mm-dd"))
    book.save(path)


def renamed_stream(source, path, new_name):
    data = bytearray(open(source, "rb").read())
    old = "Workbook".encode("utf-16-le")
    at = data.index(old)
    name = new_name.encode("utf-16-le")
    data[at:at + 64] = name + b"\0" * (64 - len(name))
    struct.pack_into("<H", data, at + 64, len(name) + 2)
    open(path, "wb").write(bytes(data))


def biff5_version(path):
    book = xlwt.Workbook()
    book.add_sheet("Sheet1").write(0, 0, "x")
    recs = records(book.get_biff_data())
    recs[0][1] = struct.pack("<H", 0x0500) + recs[0][1][2:]
    save_stream(path, join(recs))


def fix_sheet_offsets(stream):
    """Points each BOUNDSHEET at where its sheet's BOF now is, after the globals changed size."""
    found, pos = [], 0
    while pos + 4 <= len(stream):
        rtype, length = struct.unpack_from("<HH", stream, pos)
        found.append((rtype, pos))
        pos += 4 + length
    globals_end = next(i for i, (t, _) in enumerate(found) if t == EOF)
    sheet_starts = [p for t, p in found[globals_end + 1:] if t == BOF]
    out = bytearray(stream)
    for (rtype, pos), start in zip([f for f in found[:globals_end] if f[0] == BOUNDSHEET], sheet_starts):
        struct.pack_into("<I", out, pos + 4, start)
    return bytes(out)


def shortened_records_book(path):
    """Records other writers shorten: an empty LABEL without its flags byte, and a shared string
    whose characters go on after a CONTINUE record that holds nothing but its flags byte."""
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    for c, text in enumerate(["文字", "前", "abcdefghij", "后"]):
        sheet.write(0 if c == 0 else 1, c, text)
    sheet.write(2, 0, "placeholder")

    def edit_sheet(recs):
        out = []
        for rtype, data in recs:
            if rtype == LABELSST and struct.unpack_from("<H", data)[0] == 2:
                out.append([LABEL, data[:6] + struct.pack("<H", 0)])
                continue
            out.append([rtype, data])
        return out

    recs = records(edit_last_sheet(book, edit_sheet))
    edited = []
    for rtype, data in recs:
        if rtype == SST:
            total = struct.unpack_from("<I", data)[0]
            edited.append([SST, struct.pack("<II", total, 5) + xl_string("文字") + xl_string("前")
                           + struct.pack("<HB", 10, 0) + b"abcd"])
            edited.append([CONTINUE, b"\x00"])
            edited.append([CONTINUE, b"\x00" + b"efghij" + xl_string("后") + xl_string("placeholder")])
            continue
        edited.append([rtype, data])
    save_stream(path, fix_sheet_offsets(join(edited)))


def leap_book(path):
    """Day counts around Excel's 29 February 1900, under date formats."""
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
    time_style = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
    sheet.write(0, 0, "日期")
    for c, (value, style) in enumerate([(59, date_style), (60, date_style), (60.5, time_style), (61, date_style)]):
        sheet.write(1, c, value, style)
    book.save(path)


def old_versions(folder):
    """Excel 2.x, 3.0 and 4.0 files: bare record streams, a BOF of their version, an EOF; and an
    Excel 5.0/95 stream under the name its version used."""
    for name, bof in [("biff2.xls", b"\x09\x00\x04\x00\x02\x00\x10\x00"),
                      ("biff3.xls", b"\x09\x02\x06\x00\x00\x00\x10\x00\x00\x00"),
                      ("biff4.xls", b"\x09\x04\x06\x00\x00\x00\x00\x01\x00\x00")]:
        with open(os.path.join(folder, name), "wb") as f:
            f.write(bof + b"\x0a\x00\x00\x00")
    biff5_version(os.path.join(folder, "biff5_workbook.xls"))
    renamed_stream(os.path.join(folder, "biff5_workbook.xls"), os.path.join(folder, "biff5_book.xls"), "Book")


def main(folder):
    p = lambda name: os.path.join(folder, name)
    values_book(p("xlwt_values.xls"))
    formats_book(p("xlwt_formats.xls"))
    formulas_book(p("formulas.xls"), [("number", 2.0), ("string", "公式文字"), ("bool", 1), None,
                                     ("number", 39879.0), ("string", "")])
    formulas_book(p("formula_error.xls"), [("number", 1.0), ("error", 0x07)])
    formulas_book(p("formula_no_result.xls"), [("number", 1.0), ("number", 1.0), ("string", None)])
    formulas_book(p("formula_unknown_result.xls"), [("unknown", None)])
    records_book(p("records.xls"))
    dates_1904_book(p("dates_1904.xls"))
    renamed_stream(p("xlwt_values.xls"), p("book_stream.xls"), "Book")
    renamed_stream(p("xlwt_values.xls"), p("book_upper.xls"), "BOOK")
    renamed_stream(p("xlwt_values.xls"), p("workbook_lower.xls"), "workbook")
    shortened_records_book(p("shortened.xls"))
    leap_book(p("leap1900.xls"))
    old_versions(folder)
    renamed_stream(p("xlwt_values.xls"), p("word_like.xls"), "WordDocument")
    biff5_version(p("biff5_version.xls"))
    with zipfile.ZipFile(p("really_xlsx.xls"), "w") as archive:
        archive.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types/>')


if __name__ == "__main__":
    main(sys.argv[1])
