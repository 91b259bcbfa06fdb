#!/usr/bin/env python3
"""Rewrites an item's description again and again with text of the same size, each rewrite
followed by a request for the catalogue page, on a folder whose times keep whole seconds, and
counts the pages that still show the text before the rewrite.

The folder lies on an ext3 image with 128-byte inodes (times in whole seconds), loop-mounted in a
private mount namespace that only the service started here lives in; the script writes into the
folder through /proc/<service>/root. It needs root, loop devices, mkfs.ext3 and unshare, and says
so when one is missing. Everything is on the loopback interface; the service and the mount end
with the script.

Usage: tools/coarse-time-rewrites.py [--service PATH] [--rewrites N] [--watch-limit N]

It passes when every page shows the description's text as the description route serves it, and
the last page still does some seconds after the last rewrite.
"""

import argparse
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

def name(number):
    """The item's name after rewrite number: every one of the same size."""
    return f"餐椅 {number % 1000:03d}"

SETTLE_S = 3.0  # past the service's 2 s window for times that may not tell writes apart


def find_service():
    for build in ("build/test", "build/run", "build/dbg", "build/sanitize"):
        path = os.path.join(ROOT, build, "tools", "wendmoor-catalogue-service")
        if os.access(path, os.X_OK):
            return path
    return None


def get(port, target):
    """The body of a GET on a fresh connection, b"" when it fails."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
            s.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"
                      .encode())
            data = bytearray()
            while True:
                piece = s.recv(65536)
                if not piece:
                    break
                data += piece
    except OSError:
        return b""
    head, _, body = bytes(data).partition(b"\r\n\r\n")
    return body if head.startswith(b"HTTP/1.1 200") else b""


def make_seed(folder):
    for number in range(20):
        item_id = str(7 + number)
        item = os.path.join(folder, "catalogue", "items", item_id)
        os.makedirs(item)
        with open(os.path.join(item, item_id + ".json"), "w", encoding="utf-8") as f:
            json.dump({"name": name(0) if number == 0 else f"产品 {number}", "categoryname": "家具/餐厅", "price": "99.00"}, f,
                      ensure_ascii=False)
        with open(os.path.join(item, item_id + ".zip"), "wb") as f:
            f.write(b"PK\x05\x06" + bytes(18))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--service", help="the service program (default: the one built under build/)")
    parser.add_argument("--rewrites", type=int, default=100, help="rewrites (default 100)")
    parser.add_argument("--watch-limit", type=int, default=-1,
                        help="folders and files the service may watch (default -1: as many as "
                             "the system allows; 0 for none)")
    args = parser.parse_args()
    program = args.service or find_service()
    if not program:
        raise SystemExit("no wendmoor-catalogue-service built; give --service")
    program = os.path.abspath(program)
    for tool in ("mkfs.ext3", "unshare", "mount"):
        if not shutil.which(tool):
            raise SystemExit(f"{tool} is missing")
    if os.geteuid() != 0:
        raise SystemExit("mounting the image needs root")

    with tempfile.TemporaryDirectory(prefix="coarse-time-") as folder:
        seed = os.path.join(folder, "seed")
        make_seed(seed)
        image = os.path.join(folder, "ext3.img")
        with open(image, "wb") as f:
            f.truncate(16 * 1024 * 1024)
        made = subprocess.run(["mkfs.ext3", "-q", "-F", "-I", "128", "-d", seed, image],
                              capture_output=True, text=True)
        if made.returncode != 0:
            raise SystemExit("mkfs.ext3 failed: " + made.stderr.strip())
        mount = os.path.join(folder, "mnt")
        os.mkdir(mount)
        port_file = os.path.join(folder, "port")
        options = ["--watch-limit", str(args.watch_limit)] if args.watch_limit >= 0 else []
        script = ('image=$0 mnt=$1 program=$2 port=$3; shift 3; mount -o loop "$image" "$mnt" && '
                  'exec "$program" --folder "$mnt/catalogue" --port 0 --port-file "$port" "$@"')
        service = subprocess.Popen(["unshare", "-m", "--propagation", "private", "sh", "-c", script,
                                    image, mount, program, port_file, *options],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            deadline = time.monotonic() + 20
            while not os.path.exists(port_file):
                if time.monotonic() > deadline or service.poll() is not None:
                    raise SystemExit("the service did not start on the image: "
                                     + service.stderr.read1().decode(errors="replace").strip())
                time.sleep(0.05)
            time.sleep(0.05)
            with open(port_file) as f:
                port = int(f.read().strip())
            description = f"/proc/{service.pid}/root{mount}/catalogue/items/7/7.json"
            if os.stat(description).st_mtime_ns % 1_000_000_000:
                raise SystemExit("the image keeps times finer than a second")

            wrong = 0
            served_wrong = 0
            same_second = 0
            last_change = None
            page = b""
            for i in range(args.rewrites):
                old, new = name(i), name(i + 1)
                with open(description, "r+b") as f:
                    text = f.read().replace(old.encode(), new.encode())
                    f.seek(0)
                    f.write(text)
                change = os.stat(description).st_ctime_ns
                same_second += change == last_change
                last_change = change
                page = get(port, "/wendmoor/")
                if new.encode() not in page or old.encode() in page:
                    wrong += 1
                if new.encode() not in get(port, "/ProductDetail.aspx?id=7"):
                    served_wrong += 1
            time.sleep(SETTLE_S)
            later = get(port, "/wendmoor/")
            still_wrong = name(args.rewrites).encode() not in later
        finally:
            service.terminate()
            try:
                service.wait(10)
            except subprocess.TimeoutExpired:
                service.kill()
                service.wait(10)
    limit = "the system's" if args.watch_limit < 0 else str(args.watch_limit)
    print(f"{args.rewrites} same-size rewrites ({same_second} within the second of the one "
          f"before), watch limit {limit}: {wrong} pages wrong, {served_wrong} descriptions "
          f"served wrong; {SETTLE_S:.0f} s later the page is "
          f"{'still wrong' if still_wrong else 'right'}")
    ok = wrong == 0 and served_wrong == 0 and not still_wrong
    print("the page stayed true" if ok else "the page did NOT stay true")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
