"""Prints a workbook's sheets and cells as JSON, read by an independent reader: openpyxl for
.xlsx, xlrd for .xls. Cells are [type, value] with types text, int, float, date, bool, empty;
dates are ISO 8601 text."""
import datetime
import json
import sys


def typed(value):
    if value is None or value == "":
        return ["empty", None]
    if isinstance(value, bool):
        return ["bool", value]
    if isinstance(value, int):
        return ["int", value]
    if isinstance(value, float):
        return ["int", int(value)] if value.is_integer() else ["float", value]
    if isinstance(value, (datetime.datetime, datetime.date)):
        return ["date", value.isoformat()]
    return ["text", str(value)]


def dump_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = {}
    for ws in book.worksheets:
        sheets[ws.title] = [[typed(c.value) for c in row] for row in ws.iter_rows()]
    return {"names": book.sheetnames, "sheets": sheets}


def dump_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = {}
    for ws in book.sheets():
        rows = []
        for r in range(ws.nrows):
            row = []
            for c in range(ws.ncols):
                cell = ws.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_DATE:
                    row.append(["date", xlrd.xldate.xldate_as_datetime(cell.value, book.datemode).isoformat()])
                elif cell.ctype == xlrd.XL_CELL_BOOLEAN:
                    row.append(["bool", bool(cell.value)])
                else:
                    row.append(typed(cell.value))
            rows.append(row)
        sheets[ws.name] = rows
    return {"names": book.sheet_names(), "sheets": sheets}


if __name__ == "__main__":
    target = sys.argv[1]
    result = dump_xls(target) if target.lower().endswith(".xls") else dump_xlsx(target)
    sys.stdout.write(json.dumps(result, ensure_ascii=False))
