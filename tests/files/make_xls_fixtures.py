#!/usr/bin/env python3
"""Writes the .xls workbooks of the file tool's tests into the folder given (python3-xlwt).

Each workbook is small and built from the tables below, so that what a test expects can be
read here next to what the file holds.

    make_xls_fixtures.py OUTDIR
"""
import datetime
import os
import struct
import sys

import xlwt

DATE = xlwt.easyxf(num_format_str="yyyy-mm-dd")
DATE_TIME = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm")
CUSTOM_DATE = xlwt.easyxf(num_format_str="dd/mm/yyyy")
TIME = xlwt.easyxf(num_format_str="hh:mm:ss")


def write_rows(sheet, rows, first_row=0):
    for r, row in enumerate(rows):
        for c, cell in enumerate(row):
            if cell is None:
                continue
            if isinstance(cell, tuple):
                sheet.write(first_row + r, c, cell[0], cell[1])
            else:
                sheet.write(first_row + r, c, cell)


def workbook(rows, first_row=0, dates_1904=False, sheet_name="发票"):
    book = xlwt.Workbook(encoding="utf-8")
    book.dates_1904 = dates_1904
    write_rows(book.add_sheet(sheet_name), rows, first_row)
    return book


# The invoices of invoices_gbk.csv, with the headings in another order, a column outside the
# layout, and number, integer and date cells where a spreadsheet user would have them.
INVOICES = [
    ["到期日", "备注", "金额", "发票号码", "币种", "发票日", "提单日", "帐期计算依据", "其他日期"],
    [(datetime.date(2024, 4, 5), DATE), "第一张", 1234.5, "INV001", "USD", 20240105, None, "1-发票日", None],
    [(datetime.date(2024, 4, 8), CUSTOM_DATE), None, 200.2, "INV002", "USD", "2024-01-06",
     (datetime.datetime(2024, 1, 8, 9, 30), DATE_TIME), "2-提单日", ""],
    [(45392, DATE), None, 0.5, "INV,003", "USD", 20240107, None, "3-其他日期", "2024/1/10"],
]

# One value per row under each kind of column: text (编号), amount (金额), date (日期).
VALUES = [
    ["编号", "金额", "日期"],
    ["double", 1234.5, None],
    ["tenth", 0.1, None],
    ["fifteen digits", 123456789012345.67, None],
    ["sixteen digits", 1e15, None],
    ["negative", -7.25, None],
    ["binary noise", 100.09999999999999, None],
    [42, 3, None],
    [-3, -2147483648, None],
    [12345678901.0, 2147483648, None],
    ["date cell", None, (datetime.date(2024, 1, 5), DATE)],
    ["date and time", None, (datetime.datetime(2024, 1, 5, 23, 59), DATE_TIME)],
    ["date digits", None, 20240105],
    ["date text", None, "2024.1.5"],
    ["time only", None, (datetime.time(12, 0), TIME)],
    ["serial under General", None, 45296],
    ["date as amount", (datetime.date(2024, 1, 5), DATE), None],
    ["empty amount", "", None],
    ["outside GBK \U0001F600", 1, None],
    ["boolean", True, None],
    ["grouped text", "1,234.50", None],
]

BAD_ROWS = [
    ["发票号码", "币种", "金额", "帐期计算依据", "发票日", "到期日"],
    ["BAD001", "USD", "19.234,56", "1-发票日", 20240105, 20240405],
    ["OK001", "USD", "100.10", "1-发票日", 20240105, 20240405],
    ["BAD002", "USD", 100.12345, "1-发票日", 20240105, 20240405],
    ["BAD003", "USD", 300, "1-发票日", 20240105, "2024-02-30"],
    ["OK002", "USD", 2000, "1-发票日", (datetime.date(2024, 1, 5), DATE), (datetime.date(2024, 4, 5), DATE)],
]

MISSING_HEADINGS = [
    ["发票号码", "币种", "帐期计算依据", "发票日"],
    ["INV001", "USD", "1-发票日", 20240105],
]

# The heading row need not be the first: rows above it are empty here.
DATES_1904 = [
    ["发票号码", "到期日"],
    ["D1904", (datetime.date(2024, 1, 5), DATE)],
    ["SERIAL", (43834, DATE)],
]

FILEPASS = 0x002F
WRITEACCESS = 0x005C


def password_protected(book):
    """The workbook stream with its WRITEACCESS record turned into a FILEPASS record of the
    same length: the mark of a workbook protected by a password, at the place after BOF where
    that record stands, without moving any record the sheet offsets point at."""
    data = bytearray(book.get_biff_data())
    at = 0
    while at + 4 <= len(data):
        kind, length = struct.unpack_from("<HH", data, at)
        if kind == WRITEACCESS:
            struct.pack_into("<HHH", data, at, FILEPASS, length, 1)
            return bytes(data)
        at += 4 + length
    raise RuntimeError("no WRITEACCESS record")


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    workbook(INVOICES).save(os.path.join(out, "invoices.xls"))
    workbook(VALUES, sheet_name="Values").save(os.path.join(out, "values.xls"))
    workbook(BAD_ROWS).save(os.path.join(out, "bad_rows.xls"))
    workbook(MISSING_HEADINGS).save(os.path.join(out, "missing_heading.xls"))
    workbook(DATES_1904, first_row=2, dates_1904=True).save(os.path.join(out, "dates_1904.xls"))
    # A second sheet is never read.
    two = workbook(MISSING_HEADINGS)
    write_rows(two.add_sheet("Other"), INVOICES)
    two.save(os.path.join(out, "second_sheet.xls"))

    from xlwt import CompoundDoc

    CompoundDoc.XlsDoc().save(os.path.join(out, "password.xls"), password_protected(workbook(INVOICES)))


if __name__ == "__main__":
    main()
