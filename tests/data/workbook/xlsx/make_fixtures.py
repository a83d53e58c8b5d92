"""Writes the .xlsx files the reader tests read, into the folder given as the argument.

Most are put together part by part, because what they test (inline strings, cached formula
results, rich text, damaged archives) is what openpyxl does not write; one comes from openpyxl
itself as a file from a real producer.
"""
import datetime
import os
import posixpath
import struct
import sys
import zipfile
import zlib

import openpyxl
import xlwt

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
PKG_REL = "http://schemas.openxmlformats.org/package/2006/relationships"
TYPE = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"

PART_TYPES = {
    "xl/workbook.xml": "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml",
    "xl/sharedStrings.xml": "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml",
    "xl/styles.xml": "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml",
}
WORKSHEET_TYPE = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"


def content_types(parts):
    overrides = "".join(f'<Override PartName="/{part}" ContentType="{PART_TYPES.get(part, WORKSHEET_TYPE)}"/>'
                        for part in parts if not part.endswith(".rels"))
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
            f'<Default Extension="xml" ContentType="application/xml"/>{overrides}</Types>')


ROOT_RELS = f"""<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="{PKG_REL}">
<Relationship Id="rId1" Type="{TYPE}officeDocument" Target="xl/workbook.xml"/>
</Relationships>"""


def workbook_parts(sheets, shared=None, styles=None, date1904=False):
    """sheets: list of (name, target, xml). Targets are written into the relationships as
    given (absolute or relative to xl/); the parts go where they resolve to."""
    entries = []
    rels = []
    parts = {}
    for i, (name, target, xml) in enumerate(sheets, 1):
        entries.append(f'<sheet name="{name}" sheetId="{i}" r:id="rId{i}"/>')
        rels.append(f'<Relationship Id="rId{i}" Type="{TYPE}worksheet" Target="{target}"/>')
        part = target[1:] if target.startswith("/") else posixpath.normpath("xl/" + target)
        parts[part] = xml
    n = len(sheets)
    if shared is not None:
        rels.append(f'<Relationship Id="rId{n + 1}" Type="{TYPE}sharedStrings" Target="sharedStrings.xml"/>')
        parts["xl/sharedStrings.xml"] = shared
    if styles is not None:
        rels.append(f'<Relationship Id="rId{n + 2}" Type="{TYPE}styles" Target="styles.xml"/>')
        parts["xl/styles.xml"] = styles
    pr = '<workbookPr date1904="1"/>' if date1904 else "<workbookPr/>"
    parts["xl/workbook.xml"] = (f'<?xml version="1.0" encoding="UTF-8"?>\n<workbook xmlns="{MAIN}" '
                                f'xmlns:r="{REL}">{pr}<sheets>{"".join(entries)}</sheets></workbook>')
    parts["xl/_rels/workbook.xml.rels"] = (f'<?xml version="1.0" encoding="UTF-8"?>\n'
                                           f'<Relationships xmlns="{PKG_REL}">{"".join(rels)}</Relationships>')
    parts["[Content_Types].xml"] = content_types(list(parts))
    parts["_rels/.rels"] = ROOT_RELS
    return parts


def write_zip(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in parts.items():
            z.writestr(name, text.encode("utf-8") if isinstance(text, str) else text)


def write_raw_zip(path, parts, lie=None):
    """A zip written by hand so that an entry's recorded size or CRC can be made to lie.
    lie maps a part name to {"size": n} or {"crc": n} or {"payload": bytes}."""
    lie = lie or {}
    out = bytearray()
    central = bytearray()
    for name, text in parts.items():
        data = text.encode("utf-8") if isinstance(text, str) else text
        packer = zlib.compressobj(6, zlib.DEFLATED, -15)
        payload = packer.compress(data) + packer.flush()
        crc = zlib.crc32(data)
        size = len(data)
        fake = lie.get(name, {})
        payload = fake.get("payload", payload)
        size = fake.get("size", size)
        crc = fake.get("crc", crc)
        encoded = name.encode("utf-8")
        offset = len(out)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(payload), size, len(encoded), 0)
        out += encoded + payload
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, len(payload), size,
                               len(encoded), 0, 0, 0, 0, 0, offset)
        central += encoded
    count = len(parts)
    end = struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), len(out), 0)
    with open(path, "wb") as f:
        f.write(bytes(out + central + end))


def sheet(rows_xml, root="worksheet", prefix=""):
    p = prefix + ":" if prefix else ""
    ns = f'xmlns:{prefix}="{MAIN}"' if prefix else f'xmlns="{MAIN}"'
    return (f'<?xml version="1.0" encoding="UTF-8"?>\n<{p}{root} {ns}><{p}dimension ref="A1"/>'
            f"<{p}sheetData>{rows_xml}</{p}sheetData></{p}{root}>")


SHARED = f"""<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="{MAIN}" count="5" uniqueCount="5">
<si><t>张三</t></si>
<si><r><rPr><b/></rPr><t>加粗</t></r><r><t xml:space="preserve"> 普通 </t></r><rPh sb="0" eb="1"><t>ふりがな</t></rPh></si>
<si><t>A&amp;B &lt;c&gt; &#x4E2D;&#25991;</t></si>
<si><t>行1_x000D_行2_x005F_x0041_</t></si>
<si><t/></si>
</sst>"""

STYLES = f"""<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="{MAIN}">
<numFmts count="3">
<numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/>
<numFmt numFmtId="165" formatCode="0.00&quot;天数&quot;"/>
<numFmt numFmtId="166" formatCode="[Red]#,##0.00_);\\(0\\)"/>
</numFmts>
<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>
<cellXfs count="7">
<xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="22"/>
<xf numFmtId="58"/><xf numFmtId="166"/>
</cellXfs>
</styleSheet>"""

# The first sheet: every kind of cell, positions given and left out.
SHEET_KINDS = sheet(
    '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>标题</t></is></c>'
    '<c r="C1"><v>2024</v></c></row>'
    '<row r="2"><c r="A2" t="s"><v>1</v></c>'
    '<c r="B2" t="inlineStr"><is><r><t>富</t></r><r><rPr><i/></rPr><t>文本</t></r></is></c>'
    '<c r="C2" t="s"><v>2</v></c><c r="D2" t="s"><v>3</v></c><c r="E2" t="s"><v>4</v></c></row>'
    '<row r="3"><c r="A3"><f>1+1</f><v>2</v></c><c r="B3" t="str"><f>"a"&amp;"b"</f><v>ab</v></c>'
    '<c r="C3" t="b"><v>1</v></c><c r="D3" t="d"><v>2021-03-04T05:06:07Z</v></c>'
    '<c r="E3" t="inlineStr"><f>"x"</f><is><t>公式文本</t></is></c></row>'
    '<row><c><v>1.5</v></c><c s="1"><v>44197</v></c><c s="2"><v>44197.5</v></c><c s="3"><v>7</v></c>'
    '<c s="4"><v>0.5</v></c><c s="5"><v>44197</v></c><c s="6"><v>2.25</v></c><c><v>-12</v></c></row>'
    '<row r="6"><c r="C6" t="inlineStr"><is><t xml:space="preserve">  两端空格  </t></is></c>'
    '<c r="D6" s="1"/><c r="E6" t="n"><v>1E3</v></c></row>'
    '<row r="9" spans="1:3"/>')

# The second sheet: prefixed element names, and day counts around Excel's 1900 leap year.
SHEET_PREFIXED = sheet(
    '<x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c></x:row>'
    '<x:row r="2"><x:c r="A2" s="1"><x:v>1</x:v></x:c><x:c r="B2" s="1"><x:v>59</x:v></x:c>'
    '<x:c r="C2" s="1"><x:v>61</x:v></x:c></x:row>', prefix="x")


def simple(rows_xml):
    return workbook_parts([("Sheet1", "worksheets/sheet1.xml", sheet(rows_xml))], styles=STYLES)


def main(folder):
    write_zip(os.path.join(folder, "kinds.xlsx"),
              workbook_parts([("类型", "/xl/worksheets/sheet1.xml", SHEET_KINDS),
                              ("Sheet2", "worksheets/sub/../sheet2.xml", SHEET_PREFIXED)],
                             shared=SHARED, styles=STYLES))
    write_zip(os.path.join(folder, "date1904.xlsx"),
              workbook_parts([("Sheet1", "worksheets/sheet1.xml",
                               sheet('<row r="2"><c r="A2" s="1"><v>0</v></c><c r="B2" s="1"><v>1.25</v></c></row>'))],
                             styles=STYLES, date1904=True))
    write_zip(os.path.join(folder, "nocache.xlsx"),
              simple('<row r="5"><c r="B5"><v>1</v></c><c r="C5"><f>B5*2</f></c></row>'))
    write_zip(os.path.join(folder, "percent.xlsx"),
              workbook_parts([("成绩%1", "worksheets/sheet1.xml", sheet('<row r="2"><c r="C2"><f>1</f></c></row>'))]))
    write_zip(os.path.join(folder, "errorvalue.xlsx"),
              simple('<row r="2"><c r="B2" t="e"><f>1/0</f><v>#DIV/0!</v></c></row>'))
    write_zip(os.path.join(folder, "badnumber.xlsx"), simple('<row r="3"><c r="A3"><v>12abc</v></c></row>'))
    write_zip(os.path.join(folder, "sparse.xlsx"),
              simple("".join(f'<row r="{r}"><c r="XFD{r}"><v>1</v></c></row>' for r in range(1, 201))))
    write_zip(os.path.join(folder, "badref.xlsx"), simple('<row r="1"><c r="XFE1"><v>1</v></c></row>'))
    write_zip(os.path.join(folder, "badxml.xlsx"), simple('<row r="1"><c r="A1"><v>1</v></row>'))
    cut = simple("".join(f'<row r="{r}"><c r="A{r}"><v>{r}</v></c></row>' for r in range(1, 50)))
    cut["xl/worksheets/sheet1.xml"] = cut["xl/worksheets/sheet1.xml"][:600]
    write_zip(os.path.join(folder, "cutxml.xlsx"), cut)

    # XML that orcus 0.17 mishandles (reads past its input, or fails an assertion and aborts)
    # unless the reader guards it.
    for name, shared, rows in [
            ("unclosed-entity.xlsx", f'<sst xmlns="{MAIN}"><si><t a="&amp;', None),
            ("bad-charref.xlsx", f'<sst xmlns="{MAIN}"><si><t>&#x110000;</t></si></sst>', None),
            ("late-comment.xlsx", None, '<row r="1"><c r="A1"><v>1</v></c></row><!--ab'),
            ("late-cdata.xlsx", None, '<row r="1"><c r="A1"><v>1</v></c></row><![CDATA[a')]:
        parts = simple('<row r="1"><c r="A1" t="s"><v>0</v></c></row>')
        if shared is not None:
            parts["xl/sharedStrings.xml"] = shared
            parts["xl/_rels/workbook.xml.rels"] = parts["xl/_rels/workbook.xml.rels"].replace(
                "</Relationships>", f'<Relationship Id="rId9" Type="{TYPE}sharedStrings" Target="sharedStrings.xml"/>'
                "</Relationships>")
        if rows is not None:
            parts["xl/worksheets/sheet1.xml"] = sheet("")[:-len("</sheetData></worksheet>")] + rows
        write_zip(os.path.join(folder, name), parts)

    # Large enough for the reader to scan on a second thread: failures early (while scanning
    # goes on), late, and in the XML itself.
    many = "".join(f'<row r="{r}"><c r="A{r}"><v>{r}</v></c><c r="B{r}" t="inlineStr"><is><t>第{r}行</t></is></c>'
                   f'<c r="C{r}" s="1"><v>{40000 + r}</v></c></row>' for r in range(2, 8002))
    write_zip(os.path.join(folder, "large.xlsx"), simple('<row r="1"><c r="A1" t="inlineStr"><is><t>序号</t></is></c></row>'
                                                         + many))
    write_zip(os.path.join(folder, "large-early.xlsx"), simple('<row r="1"><c r="A1"><v>x1</v></c></row>' + many))
    write_zip(os.path.join(folder, "large-late.xlsx"), simple(many + '<row r="9000"><c r="D9000"><f>A1</f></c></row>'))
    cut = simple(many)
    cut["xl/worksheets/sheet1.xml"] = cut["xl/worksheets/sheet1.xml"][:-300]
    write_zip(os.path.join(folder, "large-cut.xlsx"), cut)

    small = simple('<row r="1"><c r="A1" t="inlineStr"><is><t>姓名</t></is></c></row>')
    write_raw_zip(os.path.join(folder, "valid-raw.xlsx"), small)
    write_raw_zip(os.path.join(folder, "badcrc.xlsx"), small, {"xl/worksheets/sheet1.xml": {"crc": 12345}})
    # Claims more than the reader accepts, with a payload large enough that the claim is not
    # refused for its compression ratio first.
    write_raw_zip(os.path.join(folder, "bigpart.xlsx"), small,
                  {"xl/worksheets/sheet1.xml": {"size": 530 * 1024 * 1024, "payload": os.urandom(600 * 1024)}})
    # Within the size limit, but more than deflate can expand its few bytes to.
    write_raw_zip(os.path.join(folder, "bomb.xlsx"), small,
                  {"xl/worksheets/sheet1.xml": {"size": 300 * 1024 * 1024}})

    with zipfile.ZipFile(os.path.join(folder, "archive.xlsx"), "w") as z:
        z.writestr("hello.txt", "not a workbook")

    book = xlwt.Workbook()
    book.add_sheet("Sheet1").write(0, 0, "旧格式")
    book.save(os.path.join(folder, "real.xls"))

    book = openpyxl.Workbook()
    ws = book.active
    ws.title = "学生"
    ws.append(["姓名", "学号", "出生日期", "分数", "备注"])
    ws.append(["张三", 1, datetime.datetime(2010, 5, 6), 95.5, None])
    ws.append(["李四", 2, datetime.datetime(2011, 1, 2, 8, 30), 88, "长" * 300])
    ws.append([])
    ws.append(["王五", -3, datetime.date(2009, 12, 31), True, "中文 English"])
    book.create_sheet("Sheet2")
    book.save(os.path.join(folder, "openpyxl.xlsx"))
    ws["F2"] = "=B2*2"
    book.save(os.path.join(folder, "openpyxl-formula.xlsx"))


if __name__ == "__main__":
    main(sys.argv[1])
