#!/usr/bin/env python3
"""A small SimpleDB service for the tests: the 2009-04-15 query API as form-encoded POSTs, each
checked against botocore's own Version 2 signer with the keys it is given. It answers the
actions the local S3 service lacks (BatchPutAttributes, BatchDeleteAttributes, Select) beside
the domain and attribute calls, pages Select answers two items at a time, fails the domain
"failing" with an error document, never answers for the domain "silent" and answers more than
the client reads for the domain "huge".

Beside it stands an object store that only counts: a PUT of /BUCKET/KEY reads the body and keeps
its length, and a GET of /BUCKET lists what was kept, so an upload larger than the memory can
be sent through it.

    simpledb_service.py --port PORT --keys ACCESS:SECRET[,ACCESS:SECRET] --log FILE [--limit S]

Each request is logged as one line of JSON (action, access key, parameters without the
signature). The service stops by itself after --limit seconds.
"""

import argparse
import json
import re
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from botocore.auth import SigV2Auth
from botocore.awsrequest import AWSRequest
from botocore.credentials import Credentials

PAGE = 2
DOMAINS = {}
LOCK = threading.Lock()
# The object store's lengths by (bucket, key).
OBJECTS = {}
HUGE = 65 * 1024 * 1024


def error(code, message, status=400):
    body = ("<?xml version=\"1.0\"?><Response><Errors><Error><Code>%s</Code><Message>%s"
            "</Message></Error></Errors><RequestID>r</RequestID></Response>" % (code, message))
    return status, body


def result(action, inner=""):
    return 200, ("<?xml version=\"1.0\"?><%sResponse xmlns=\"http://sdb.amazonaws.com/doc/"
                 "2009-04-15/\"><%sResult>%s</%sResult><ResponseMetadata><RequestId>r"
                 "</RequestId></ResponseMetadata></%sResponse>" % (action, action, inner, action,
                                                                 action))


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def attributes_xml(attributes):
    return "".join("<Attribute><Name>%s</Name><Value>%s</Value></Attribute>" % (esc(n), esc(v))
                   for n, v in attributes)


def numbered(params, prefix):
    """The values of PREFIX.N.rest as {N: {rest: value}}, N in number order."""
    found = {}
    for key, value in params.items():
        match = re.match(re.escape(prefix) + r"\.(\d+)\.(.+)$", key)
        if match:
            found.setdefault(int(match.group(1)), {})[match.group(2)] = value
    return [found[n] for n in sorted(found)]


def items_of(params):
    items = []
    for item in numbered(params, "Item"):
        attributes = numbered(item, "Attribute")
        items.append((item.get("ItemName", ""), attributes))
    return items


def act(params):
    action = params.get("Action", "")
    domain = params.get("DomainName", "")
    if domain == "failing":
        return error("NoSuchDomain", "The specified domain does not exist.")
    if domain == "silent":
        time.sleep(3600)
    if domain == "huge":
        return result(action, " " * HUGE)
    with LOCK:
        if action == "CreateDomain":
            DOMAINS.setdefault(domain, {})
            return result(action)
        if action == "DeleteDomain":
            DOMAINS.pop(domain, None)
            return result(action)
        if action == "ListDomains":
            names = sorted(DOMAINS)
            start = int(params.get("NextToken", "0") or 0)
            page = names[start:start + PAGE]
            inner = "".join("<DomainName>%s</DomainName>" % esc(n) for n in page)
            if start + PAGE < len(names):
                inner += "<NextToken>%d</NextToken>" % (start + PAGE)
            return result(action, inner)
        if domain and domain not in DOMAINS and action != "Select":
            return error("NoSuchDomain", "The specified domain does not exist.")
        if action == "BatchPutAttributes":
            for name, attributes in items_of(params):
                item = DOMAINS[domain].setdefault(name, [])
                for attribute in attributes:
                    if attribute.get("Replace") == "true":
                        item[:] = [a for a in item if a[0] != attribute["Name"]]
                    item.append((attribute["Name"], attribute["Value"]))
            return result(action)
        if action == "BatchDeleteAttributes":
            for name, attributes in items_of(params):
                item = DOMAINS[domain].get(name)
                if item is None:
                    continue
                if not attributes:
                    del DOMAINS[domain][name]
                    continue
                gone = {(a["Name"], a["Value"]) for a in attributes}
                item[:] = [a for a in item if a not in gone]
            return result(action)
        if action == "GetAttributes":
            item = DOMAINS[domain].get(params.get("ItemName", ""), [])
            return result(action, attributes_xml(item))
        if action == "Select":
            match = re.match(r"select \* from `?([\w.-]+)`?(?: where `?(\w+)`? = '([^']*)')?$",
                             params.get("SelectExpression", ""), re.I)
            if not match or match.group(1) not in DOMAINS:
                return error("InvalidQueryExpression", "The specified query expression "
                             "syntax is not valid.")
            rows = sorted(DOMAINS[match.group(1)].items())
            if match.group(2):
                rows = [(n, a) for n, a in rows if (match.group(2), match.group(3)) in a]
            start = int(params.get("NextToken", "0") or 0)
            page = rows[start:start + PAGE]
            inner = "".join("<Item><Name>%s</Name>%s</Item>" % (esc(n), attributes_xml(a))
                            for n, a in page)
            if start + PAGE < len(rows):
                inner += "<NextToken>%d</NextToken>" % (start + PAGE)
            return result(action, inner)
    return error("InvalidAction", "The action %s is not valid." % action)


class Handler(BaseHTTPRequestHandler):
    keys = {}
    log = None

    def log_message(self, *arguments):
        pass

    def answer(self, status, body):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/xml")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def do_PUT(self):
        bucket, _, key = urllib.parse.unquote(self.path.split("?")[0]).lstrip("/").partition("/")
        if "AWS4-HMAC-SHA256 Credential=" not in self.headers.get("Authorization", ""):
            self.answer(*error("AccessDenied", "Access Denied", 403))
            return
        left = int(self.headers.get("Content-Length", "0"))
        total = 0
        # One buffer read into again and again: 5 GiB pass in a few seconds.
        buffer = memoryview(bytearray(4 << 20))
        while left > 0:
            count = self.rfile.readinto(buffer[:min(left, len(buffer))])
            if not count:
                break
            total += count
            left -= count
        with LOCK:
            OBJECTS[(bucket, key)] = total
        self.answer(200, "")

    def do_GET(self):
        parts = urllib.parse.urlsplit(self.path)
        bucket = urllib.parse.unquote(parts.path).strip("/")
        prefix = urllib.parse.parse_qs(parts.query).get("prefix", [""])[0]
        with LOCK:
            kept = sorted((k, n) for (b, k), n in OBJECTS.items()
                          if b == bucket and k.startswith(prefix))
        inner = "".join("<Contents><Key>%s</Key><Size>%d</Size><LastModified>"
                        "2026-01-01T00:00:00.000Z</LastModified></Contents>" % (esc(k), n)
                        for k, n in kept)
        self.answer(200, "<?xml version=\"1.0\"?><ListBucketResult><Name>%s</Name>%s"
                    "</ListBucketResult>" % (esc(bucket), inner))

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        form = urllib.parse.parse_qs(self.rfile.read(length).decode("utf-8"),
                                     keep_blank_values=True)
        params = {k: v[0] for k, v in form.items()}
        signature = params.pop("Signature", "")
        access = params.get("AWSAccessKeyId", "")
        secret = self.keys.get(access)
        status, body = error("SignatureDoesNotMatch", "The request signature does not match.",
                             403)
        if secret is not None:
            request = AWSRequest(method="POST", url="http://%s%s" % (self.headers["Host"],
                                                                     self.path), data=params)
            signer = SigV2Auth(Credentials(access, secret))
            _, expected = signer.calc_signature(request, dict(params))
            if expected == signature:
                with LOCK:
                    with open(self.log, "a", encoding="utf-8") as file:
                        file.write(json.dumps({"key": access, "params": params}) + "\n")
                status, body = act(params)
        self.answer(status, body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--keys", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--limit", type=float, default=300)
    options = parser.parse_args()
    Handler.keys = dict(pair.split(":", 1) for pair in options.keys.split(","))
    Handler.log = options.log
    server = ThreadingHTTPServer(("127.0.0.1", options.port), Handler)
    server.daemon_threads = True
    threading.Timer(options.limit, server.shutdown).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
