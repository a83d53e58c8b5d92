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
    parts is a dict, or a list of (name, text) pairs when a name is to appear twice.
    lie maps a part name to {"size": n} or {"crc": n} or {"payload": bytes}."""
    lie = lie or {}
    out = bytearray()
    central = bytearray()
    for name, text in (parts.items() if isinstance(parts, dict) else parts):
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
    count = len(parts) if isinstance(parts, dict) else len(list(parts))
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

    # XML that ends badly in its last bytes: an attribute, a comment or a CDATA section left open,
    # a character reference beyond Unicode.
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

    real_world(folder)
    hostile(folder)


STRICT_MAIN = "http://purl.oclc.org/ooxml/spreadsheetml/main"
STRICT_REL = "http://purl.oclc.org/ooxml/officeDocument/relationships"
STRICT_TYPE = "http://purl.oclc.org/ooxml/officeDocument/relationships/"
X15 = "http://schemas.microsoft.com/office/spreadsheetml/2010/11/main"
MC = "http://schemas.openxmlformats.org/markup-compatibility/2006"


def inline(ref, text):
    return f'<c r="{ref}" t="inlineStr"><is><t xml:space="preserve">{text}</t></is></c>'


def real_world(folder):
    """Shapes of real files that were read wrong or refused."""
    p = lambda name: os.path.join(folder, name)

    # Recent Excel: the 1904 flag, then an extension element of the same local name.
    parts = workbook_parts([("Sheet1", "worksheets/sheet1.xml",
                             sheet('<row r="1">' + inline("A1", "日期") + '</row>'
                                   '<row r="2"><c r="A2" s="1"><v>1</v></c><c r="B2" s="1"><v>1.25</v></c>'
                                   '<c r="C2" s="1"><v>40000</v></c></row>'))],
                           styles=STYLES, date1904=True)
    parts["xl/workbook.xml"] = parts["xl/workbook.xml"].replace(
        f'xmlns:r="{REL}">',
        f'xmlns:r="{REL}" xmlns:mc="{MC}" mc:Ignorable="x15" xmlns:x15="{X15}">').replace(
        "</sheets>", '</sheets><extLst><ext uri="{140A7094-0E35-4892-8432-C4D2E57EDEB5}">'
                     '<x15:workbookPr chartTrackingRefBase="1"/></ext></extLst>')
    write_zip(p("x15-1904.xlsx"), parts)

    # Line ends written literally: CR LF and a lone CR read as LF; a CR by reference stays.
    shared = (f'<?xml version="1.0" encoding="UTF-8"?>\r\n<sst xmlns="{MAIN}">'
              '<si><t>甲\r\n乙</t></si><si><t>丙\r丁</t></si><si><t>戊&#13;己</t></si></sst>')
    parts = workbook_parts([("Sheet1", "worksheets/sheet1.xml",
                             sheet('<row r="1">' + inline("A1", "文字") + '</row>'
                                   '<row r="2"><c r="A2" t="s"><v>0</v></c><c r="B2" t="s"><v>1</v></c>'
                                   '<c r="C2" t="s"><v>2</v></c>' + inline("D2", "庚\r\n辛\r壬") + '</row>'))],
                           shared=shared)
    write_zip(p("line-ends.xlsx"), parts)

    # Excel's 29 February 1900 and the days around it.
    write_zip(p("leap1900.xlsx"), simple(
        '<row r="1">' + inline("A1", "日期") + '</row>'
        '<row r="2"><c r="A2" s="1"><v>59</v></c><c r="B2" s="1"><v>60</v></c><c r="C2" s="4"><v>60.5</v></c>'
        '<c r="D2" s="1"><v>61</v></c></row>'))

    # t="d": dates, a time alone, durations.
    write_zip(p("iso-values.xlsx"), simple(
        '<row r="1">' + inline("A1", "值") + '</row>'
        '<row r="2"><c r="A2" t="d"><v>2021-03-04T05:06:07.250Z</v></c><c r="B2" t="d"><v>2021-03-04</v></c>'
        '<c r="C2" t="d"><v>T10:30:00</v></c><c r="D2" t="d"><v>10:30</v></c>'
        '<c r="E2" t="d"><v>PT0H11M0.000S</v></c><c r="F2" t="d"><v>P1DT6H</v></c>'
        '<c r="G2" t="d"><v>-PT6H</v></c><c r="H2" t="d"><v>P2D</v></c></row>'))
    write_zip(p("iso-months.xlsx"), simple('<row r="3"><c r="B3" t="d"><v>P1M</v></c></row>'))

    # A shared-string cell whose value is empty.
    write_zip(p("empty-shared.xlsx"), workbook_parts([("Sheet1", "worksheets/sheet1.xml", sheet(
        '<row r="1">' + inline("A1", "甲") + inline("B1", "乙") + inline("C1", "丙") + inline("D1", "丁") + '</row>'
        '<row r="2"><c r="A2" t="s"><v></v></c><c r="B2" t="s"><v/></c><c r="C2" t="s"/>'
        '<c r="D2" t="s"><v>0</v></c></row>'))], shared=f'<sst xmlns="{MAIN}"><si><t>有</t></si></sst>'))

    # Parts in UTF-16 without a byte-order mark (both byte orders), and one with a mark.
    parts = workbook_parts([("表一", "worksheets/sheet1.xml", sheet(
        '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>'
        '<row r="2"><c r="A2"><v>7</v></c>' + inline("B2", "内联😀") + '</row>'))],
        shared=f'<sst xmlns="{MAIN}"><si><t>姓名</t></si><si><t>备注</t></si></sst>')
    parts["xl/sharedStrings.xml"] = parts["xl/sharedStrings.xml"].replace(
        '<sst', '<?xml version="1.0" encoding="UTF-16"?>\n<sst', 1).encode("utf-16-le")
    parts["xl/worksheets/sheet1.xml"] = parts["xl/worksheets/sheet1.xml"].replace(
        'encoding="UTF-8"', 'encoding="UTF-16"').encode("utf-16-be")
    parts["xl/workbook.xml"] = parts["xl/workbook.xml"].encode("utf-16")
    write_zip(p("utf16.xlsx"), parts)

    # Strict Open XML, as Excel saves it: other namespaces and relationship types, ISO dates.
    strict = {
        "[Content_Types].xml": content_types(["xl/workbook.xml", "xl/worksheets/sheet1.xml",
                                              "xl/sharedStrings.xml", "xl/styles.xml"]),
        "_rels/.rels": ROOT_RELS.replace(TYPE, STRICT_TYPE),
        "xl/workbook.xml": (f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook '
                            f'xmlns="{STRICT_MAIN}" xmlns:r="{STRICT_REL}" conformance="strict">'
                            '<workbookPr dateCompatibility="0"/><sheets>'
                            '<sheet name="学生" sheetId="1" r:id="rId1"/></sheets></workbook>'),
        "xl/_rels/workbook.xml.rels": (f'<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="{PKG_REL}">'
                                       f'<Relationship Id="rId1" Type="{STRICT_TYPE}worksheet" '
                                       'Target="worksheets/sheet1.xml"/>'
                                       f'<Relationship Id="rId2" Type="{STRICT_TYPE}sharedStrings" '
                                       'Target="sharedStrings.xml"/>'
                                       f'<Relationship Id="rId3" Type="{STRICT_TYPE}styles" Target="styles.xml"/>'
                                       '</Relationships>'),
        "xl/sharedStrings.xml": (f'<sst xmlns="{STRICT_MAIN}"><si><t>姓名</t></si><si><t>生日</t></si>'
                                 '<si><t>张三</t></si></sst>'),
        "xl/styles.xml": STYLES.replace(MAIN, STRICT_MAIN),
        "xl/worksheets/sheet1.xml": (f'<worksheet xmlns="{STRICT_MAIN}"><sheetData>'
                                     '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c></row>'
                                     '<row r="2"><c r="A2" t="s"><v>2</v></c>'
                                     '<c r="B2" s="1" t="d"><v>2010-05-06T00:00:00</v></c>'
                                     '<c r="C2"><v>95.5</v></c></row></sheetData></worksheet>'),
    }
    write_zip(p("strict.xlsx"), strict)

    # Entry names written with backslashes, as some Windows programs do.
    small = simple('<row r="1">' + inline("A1", "姓名") + '</row><row r="2">' + inline("A2", "李四") + '</row>')
    write_raw_zip(p("backslash.xlsx"), {name.replace("/", "\\"): text for name, text in small.items()})

    # One part named twice: exactly, in other letter case, with the other slash.
    sheet_part = "xl/worksheets/sheet1.xml"
    other = sheet('<row r="1">' + inline("A1", "另一份") + '</row>')
    for name, twin in [("duplicate-exact.xlsx", sheet_part), ("duplicate-case.xlsx", "xl/Worksheets/Sheet1.xml"),
                       ("duplicate-slash.xlsx", sheet_part.replace("/", "\\"))]:
        write_raw_zip(p(name), list(small.items()) + [(twin, other)])

    # More sheets than a refusal lists.
    write_zip(p("thirty-sheets.xlsx"), workbook_parts(
        [(f"第{i}周", f"worksheets/sheet{i}.xml", sheet("")) for i in range(1, 31)]))


def write_fast_zip(path, parts):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        for name, text in parts.items():
            z.writestr(name, text.encode("utf-8") if isinstance(text, str) else text)


def hostile(folder):
    """Small files that unfold into more than any real workbook holds."""
    p = lambda name: os.path.join(folder, name)
    one = '<row r="1">' + inline("A1", "x") + '</row>'

    parts = simple(one)
    parts["xl/worksheets/sheet1.xml"] = sheet(one + '<row r="2">' + "<a>" * 300 + "</a>" * 300 + '</row>')
    write_fast_zip(p("deep.xlsx"), parts)

    write_fast_zip(p("many-strings.xlsx"), workbook_parts(
        [("Sheet1", "worksheets/sheet1.xml", sheet(one))],
        shared=f'<sst xmlns="{MAIN}">' + "<si/>" * 1300000 + "</sst>"))

    write_fast_zip(p("many-cells.xlsx"), simple(one + ("<row>" + "<c/>" * 1000 + "</row>") * 1300))

    parts = simple(one)
    parts["xl/styles.xml"] = f'<styleSheet xmlns="{MAIN}"><cellXfs>' + "<xf/>" * 1048577 + "</cellXfs></styleSheet>"
    write_fast_zip(p("many-styles.xlsx"), parts)

    parts = workbook_parts([("Sheet1", "worksheets/sheet1.xml", sheet(one))])
    parts["xl/workbook.xml"] = parts["xl/workbook.xml"].replace(
        "</sheets>", '<sheet name="s" sheetId="9" r:id="rId9"/>' * 65536 + "</sheets>")
    write_fast_zip(p("many-sheets.xlsx"), parts)

    # One row as wide as a sheet goes, then many narrow ones: read, without every row made as
    # wide as the first.
    write_fast_zip(p("wide-then-narrow.xlsx"), simple(
        '<row r="1">' + "".join(f"<c><v>{i}</v></c>" for i in range(16384)) + "</row>"
        + "".join(f'<row r="{r}"><c r="A{r}"><v>{r}</v></c></row>' for r in range(2, 2002))))


if __name__ == "__main__":
    main(sys.argv[1])
