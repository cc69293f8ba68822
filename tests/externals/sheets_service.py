#!/usr/bin/env python3
"""The spreadsheet feed service the tests run the spreadsheet client against: the JSON feeds of
externals/service/tambGoogle/client/sheets_client.h for two accounts, each named by its bearer
token. The spreadsheet "broken" answers its worksheets feed with an error, the spreadsheet
"huge" with more than the client reads.

    sheets_service.py --port PORT --log FILE [--limit SECONDS]

Each request is logged as one line of JSON (method, path, token, body). The service stops by
itself after --limit seconds.
"""

import argparse
import json
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

LOCK = threading.Lock()
HUGE = 65 * 1024 * 1024


def sheet(sid, wid, title, cols, rows, cells):
    base = f"/spreadsheets/{sid}/worksheets/{wid}"
    return {"id": wid, "title": title, "cols": cols, "rows": rows, "self": base,
            "cells": base + "/cells", "_cells": cells}


ACCOUNTS = {
    "tok-alice": {
        "s1": {"title": "Budget", "sheets": [
            sheet("s1", "w1", "Sheet1", 20, 100, [
                {"row": 1, "col": 1, "input": "3.5", "numeric": 3.5, "value": "3.50"},
                {"row": 1, "col": 2, "input": "=A1*2", "numeric": 7, "value": "7.00"},
                {"row": 2, "col": 1, "input": "hello", "value": "hello"}]),
            sheet("s1", "w2", "Sparse", 2, 3, [
                {"row": 1, "col": 1, "input": "first", "value": "first"},
                {"row": 3, "col": 2, "input": "second", "value": "second"}]),
            sheet("s1", "w3", "Huge", 1000, 100000, [
                {"row": 1, "col": 1, "input": "x", "value": "x"}])]},
        "broken": {"title": "Broken", "sheets": []},
        "huge": {"title": "Huge", "sheets": []},
    },
    "tok-bob": {
        "s9": {"title": "Bob's list", "sheets": [sheet("s9", "w9", "Only", 1, 1, [])]},
    },
}
SERIAL = [0]


def public(entry):
    return {k: v for k, v in entry.items() if not k.startswith("_")}


class Handler(BaseHTTPRequestHandler):
    log = None

    def log_message(self, *arguments):
        pass

    def answer(self, status, value):
        data = json.dumps(value).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self, method):
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length).decode("utf-8") if length else ""
        auth = self.headers.get("Authorization", "")
        token = auth[7:] if auth.startswith("Bearer ") else ""
        with LOCK:
            with open(self.log, "a", encoding="utf-8") as file:
                file.write(json.dumps({"method": method, "path": self.path, "token": token,
                                       "body": json.loads(body) if body else None}) + "\n")
            account = ACCOUNTS.get(token)
            if account is None:
                return self.answer(401, {"error": "the token is not valid"})
            parts = [p for p in self.path.split("/") if p]
            if parts == ["spreadsheets"] and method == "GET":
                return self.answer(200, {"entries": [
                    {"id": sid, "title": s["title"],
                     "worksheets": f"/spreadsheets/{sid}/worksheets"}
                    for sid, s in account.items()]})
            if len(parts) < 3 or parts[0] != "spreadsheets" or parts[1] not in account:
                return self.answer(404, {"error": "no such feed"})
            sid = parts[1]
            if sid == "broken":
                return self.answer(500, {"error": "the feed is broken"})
            if sid == "huge":
                return self.answer(200, {"entries": [], "padding": " " * HUGE})
            sheets = account[sid]["sheets"]
            if len(parts) == 3 and method == "GET":
                return self.answer(200, {"entries": [public(w) for w in sheets]})
            if len(parts) == 3 and method == "POST":
                request = json.loads(body)
                SERIAL[0] += 1
                made = sheet(sid, f"new{SERIAL[0]}", request["title"], request.get("cols", 26),
                             request.get("rows", 1000), [])
                sheets.append(made)
                return self.answer(201, public(made))
            found = [w for w in sheets if w["id"] == parts[3]]
            if not found:
                return self.answer(404, {"error": "no such worksheet"})
            work = found[0]
            if len(parts) == 4 and method == "PUT":
                request = json.loads(body)
                work.update(title=request["title"], cols=request["cols"], rows=request["rows"])
                return self.answer(200, public(work))
            if len(parts) == 4 and method == "DELETE":
                sheets.remove(work)
                return self.answer(200, {})
            if len(parts) == 5 and method == "GET":
                return self.answer(200, {"entries": work["_cells"]})
            if len(parts) == 5 and method == "POST":
                request = json.loads(body)
                cell = {"row": request["row"], "col": request["col"], "input": request["input"],
                        "value": request["input"]}
                if "numeric" in request:
                    cell["numeric"] = request["numeric"]
                work["_cells"] = [c for c in work["_cells"]
                                  if (c["row"], c["col"]) != (cell["row"], cell["col"])] + [cell]
                return self.answer(201, cell)
            return self.answer(405, {"error": "not allowed"})

    def do_GET(self):
        self.handle_any("GET")

    def do_POST(self):
        self.handle_any("POST")

    def do_PUT(self):
        self.handle_any("PUT")

    def do_DELETE(self):
        self.handle_any("DELETE")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--limit", type=float, default=300)
    options = parser.parse_args()
    Handler.log = options.log
    server = ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    server.daemon_threads = True
    threading.Timer(options.limit, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
