"""Prints what xlrd reads from the .xls file given as the argument, as JSON (ASCII only):
{"sheets": [{"name": ..., "rows": [[cell, ...], ...]}]} where a cell is ["text", s],
["number", x], ["date", "yyyy-mm-dd HH:MM:SS"], ["bool", b], ["error", code] or ["empty"].
"""
import json
import sys

import xlrd


def cell_value(book, cell):
    if cell.ctype == xlrd.XL_CELL_TEXT:
        return ["text", cell.value]
    if cell.ctype == xlrd.XL_CELL_NUMBER:
        return ["number", cell.value]
    if cell.ctype == xlrd.XL_CELL_DATE:
        moment = xlrd.xldate.xldate_as_datetime(cell.value, book.datemode)
        return ["date", moment.strftime("%Y-%m-%d %H:%M:%S")]
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return ["bool", bool(cell.value)]
    if cell.ctype == xlrd.XL_CELL_ERROR:
        return ["error", cell.value]
    return ["empty"]


def main(path):
    book = xlrd.open_workbook(path)
    sheets = []
    for sheet in book.sheets():
        rows = [[cell_value(book, sheet.cell(r, c)) for c in range(sheet.ncols)] for r in range(sheet.nrows)]
        sheets.append({"name": sheet.name, "rows": rows})
    print(json.dumps({"sheets": sheets}))


if __name__ == "__main__":
    main(sys.argv[1])
