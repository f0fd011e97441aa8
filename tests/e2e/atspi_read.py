"""Prints what assistive technology reads of a running program's window
through AT-SPI: its table, cell by cell, and its radio buttons.

atspi_read.py PID. One record a line, fields split by tabs:
  T name rows columns     the table
  C row column role name  each position of the table
  R row description       K column description
  B name role checked     each radio button
"""
import sys
import time

import pyatspi


def find_app(pid, timeout):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


def walk(node):
    yield node
    if node.getRole() == pyatspi.ROLE_TABLE:
        return
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def clean(text):
    return (text or "").replace("\t", " ").replace("\n", " ")


def main():
    app = find_app(int(sys.argv[1]), 15)
    if app is None:
        print("no application of that process on the accessibility bus", file=sys.stderr)
        return 1
    out = []
    for node in walk(app):
        role = node.getRole()
        if role == pyatspi.ROLE_TABLE:
            table = node.queryTable()
            out.append("T\t%s\t%d\t%d" % (clean(node.name), table.nRows, table.nColumns))
            for r in range(table.nRows):
                out.append("R\t%d\t%s" % (r, clean(table.getRowDescription(r))))
            for c in range(table.nColumns):
                out.append("K\t%d\t%s" % (c, clean(table.getColumnDescription(c))))
            for r in range(table.nRows):
                for c in range(table.nColumns):
                    cell = table.getAccessibleAt(r, c)
                    if cell is not None:
                        out.append("C\t%d\t%d\t%s\t%s" % (r, c, cell.getRoleName(), clean(cell.name)))
        elif role == pyatspi.ROLE_RADIO_BUTTON:
            checked = node.getState().contains(pyatspi.STATE_CHECKED)
            out.append("B\t%s\t%s\t%d" % (clean(node.name), node.getRoleName(), int(checked)))
    print("\n".join(out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
