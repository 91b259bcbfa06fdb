#!/usr/bin/env python3
"""Misuses the catalogue service the way one local client can, and checks that it holds.

Starts wendmoor-catalogue-service on 127.0.0.1 over a folder of its own (400 items, one with a
100 MB package, a member with a password hash), then runs each load for a few seconds while a
probe asks for the catalogue page on a fresh connection every 200 ms and a sampler reads the
service's resident memory:

  readers   50 clients ask for the 100 MB package and read nothing
  post      4 clients send a POST announcing 1 GB and keep sending its body
  headers   8 clients send a request head that never ends
  idle      1,100 connections that send nothing
  logins    8 clients log in with wrong passwords, again and again
  churn     one client opens about 1,200 connections a second that send nothing, while another
            downloads part of the package reading about 2 MB/s
  pipeline  50 clients send page requests one after the other and read nothing
  all       everything above at once
  nowatch   50 clients fetch the page again and again from a service of its own that may watch
            only 100 folders of the 400 (as when the user's inotify watches are used up)
  copies    on a service of its own over 4,000 items (a page of about 1 MB), 250 clients ask
            for the page and read nothing; it passes when the service grows by less than 100 MB
  downloads on a service of its own over 4,000 items, one item (a 64 MB package) is downloaded
            as the application does (a HEAD, then ten ranges) while 50 clients fetch the page
            again and again; it passes when the downloads' median takes at most twice as long
            as on the idle service (the median of 15 there), no pause between received pieces
            reaches 50 ms and every page comes within 1 s. The longest download is shown beside
            the longest on the idle service: a download that is the only thing the service does
            has its own outliers, a few times its median
  future    the same with every description dated an hour ahead (a share whose clock runs
            ahead, an unpacked archive)
  slowshare on a service of its own over 400 items, one of which (a 64 MB package, --slow-mb)
            lies on a FUSE passthrough whose reads wait 100 ms, then 200 ms (tools/slowshare.c,
            built here with libfuse3, installed with apt-get when missing and run as root;
            skipped with a message without /dev/fuse or a mount): the local 64 MB item is
            downloaded as above on the idle service, then again and again while the slow item is
            downloaded beside it; then 8 clients read part of the local item at 1 MB/s through a
            64 KB window. It passes when the local median stays within twice the idle one, no
            pause reaches 200 ms, no download fails and the service reads at most 1.5 times the
            bytes the slow clients received

It passes when the service stays below 300 MB, every page comes within 1 s and the slow download
of the churn load is never cut. Everything is on the loopback interface, every loop is bounded in
time, and the service it started is stopped. It also prints how long a login takes for a name that
is no member and for a wrong password.

Usage: tools/service-load.py [--service PATH] [--seconds N] [--phases readers,post,...]
                             [--watch-limit N] [--slow-mb N]

The downloads and future loads run their page clients as threads of one process (--page-processes
spreads them over more). Both leave the watch limit to the system: to see them where folders cannot
be watched, run the script in a user namespace with a lowered limit, as below.

With --watch-limit -1 the nowatch load leaves the limit to the system: run the script in a user
namespace whose own limit is lowered, e.g.
  unshare -U -r sh -c 'echo 100 > /proc/sys/user/max_inotify_watches; tools/service-load.py ...'
(not fs.inotify.max_user_watches: as root that is the whole machine's).
"""

import argparse
import collections
import hashlib
import json
import multiprocessing
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PACKAGE_BYTES = 100 * 1024 * 1024
RSS_LIMIT_MB = 300
PAGE_LIMIT_S = 1.0
ITERATIONS = 100000  # as the demo catalogue's member
ITEMS = 400  # on the catalogue page
CATEGORIES = ["家具/客厅", "家具/卧室", "门/室内门", "窗/推拉窗", "地板/实木", "瓷砖/地砖", "墙纸/卧室"]
SLOW_READ_RATE = 2 * 1024 * 1024  # bytes a second
CHURN_RATE = 1200  # new connections a second
CHURN_THREADS = 32


def find_service():
    for build in ("build/test", "build/run", "build/sanitize"):
        path = os.path.join(ROOT, build, "tools", "wendmoor-catalogue-service")
        if os.access(path, os.X_OK):
            return path
    return None


def make_folder(folder, items=ITEMS):
    item = os.path.join(folder, "items", "7")
    os.makedirs(item)
    with open(os.path.join(item, "7.json"), "w", encoding="utf-8") as f:
        json.dump({"name": "椅子", "categoryname": "家具/餐厅", "price": "99"}, f, ensure_ascii=False)
    with open(os.path.join(item, "7.zip"), "wb") as f:
        f.truncate(PACKAGE_BYTES)  # sparse: the disk stays empty
    for number in range(1, items):
        item_id = str(10000 + number)
        item = os.path.join(folder, "items", item_id)
        os.makedirs(item)
        with open(os.path.join(item, item_id + ".json"), "w", encoding="utf-8") as f:
            json.dump({"name": f"产品 {number}", "categoryname": CATEGORIES[number % len(CATEGORIES)],
                       "spec": "600*600", "price": str(10 + number), "unit": "件",
                       "brandname": "品牌"}, f, ensure_ascii=False)
        with open(os.path.join(item, "preview.png"), "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
        with open(os.path.join(item, item_id + ".zip"), "wb") as f:
            f.write(b"PK\x05\x06" + bytes(18))  # an empty archive: the page lists only items it serves
    salt = b"load test salt"
    digest = hashlib.pbkdf2_hmac("sha256", b"wendmoor", salt, ITERATIONS, 32)
    with open(os.path.join(folder, "members.json"), "w", encoding="utf-8") as f:
        json.dump({"members": [{"userName": "demo", "algorithm": "pbkdf2-sha256",
                                "iterations": ITERATIONS, "salt": salt.hex(), "hash": digest.hex()}]}, f)
    with open(os.path.join(folder, "prices.json"), "w", encoding="utf-8") as f:
        json.dump({"prices": []}, f)


class Service:
    def __init__(self, program, folder, options=()):
        port_file = os.path.join(folder, "port")
        if os.path.exists(port_file):
            os.remove(port_file)
        self.process = subprocess.Popen([program, "--folder", folder, "--port", "0",
                                         "--port-file", port_file, *options],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 20
        while not os.path.exists(port_file):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                raise SystemExit("the service did not start")
            time.sleep(0.05)
        time.sleep(0.05)
        with open(port_file) as f:
            self.port = int(f.read().strip())

    def rss_mb(self):
        try:
            with open(f"/proc/{self.process.pid}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        return int(line.split()[1]) / 1024.0
        except OSError:
            pass
        return 0.0

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(10)


def connect(port, timeout=10.0):
    s = socket.create_connection(("127.0.0.1", port), timeout=timeout)
    return s


class _Pieces(threading.local):
    """A thread's buffer for what it receives: a fresh megabyte a read (socket.recv) made the
    clients, not the service, what was timed."""

    def buffer(self):
        if not hasattr(self, "view"):
            self.view = memoryview(bytearray(256 * 1024))
        return self.view


_pieces = _Pieces()


def request(port, target, timeout=10.0, method="GET"):
    """One request on a fresh connection; (status, body bytes, seconds)."""
    start = time.monotonic()
    try:
        s = connect(port, timeout)
        s.sendall(f"{method} {target} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n".encode())
        data = bytearray()
        expected = None  # head and body length, once the head is in
        piece = _pieces.buffer()
        while time.monotonic() - start < timeout and (expected is None or len(data) < expected):
            got = s.recv_into(piece)
            if not got:
                break
            data += piece[:got]
            end = data.find(b"\r\n\r\n") if expected is None else -1
            if expected is None and end >= 0:
                for line in data[:end].split(b"\r\n")[1:]:
                    name, _, value = line.partition(b":")
                    if name.strip().lower() == b"content-length":
                        expected = end + 4 + int(value.strip())
        s.close()
        status = int(data.split(b" ", 2)[1]) if data.startswith(b"HTTP/") else 0
        return status, bytes(data), time.monotonic() - start
    except (OSError, ValueError, IndexError):
        return 0, b"", time.monotonic() - start


def login_target(user, password):
    sign = hashlib.md5(("01" + user + password + "1000").encode()).hexdigest()
    return ("/external/externalAction!login.action?loginVo.platform=01"
            f"&loginVo.userName={user}&loginVo.password={password}"
            f"&loginVo.requestTime=1000&loginVo.sign={sign}")


def churn_process(port, until, opened):
    """Opens CHURN_RATE connections a second that send nothing, from many threads, so that a
    connection the system makes wait does not slow the flood. Each is kept open until this many
    newer ones came (the service closes them sooner)."""
    def connector():
        kept = collections.deque()
        count = 0
        start = time.monotonic()
        while time.monotonic() < until:
            if count >= (time.monotonic() - start) * CHURN_RATE / CHURN_THREADS:
                time.sleep(0.001)
                continue
            try:
                kept.append(connect(port, 2.0))
            except OSError:
                pass
            count += 1
            while len(kept) > 1500 // CHURN_THREADS:
                kept.popleft().close()
        for s in kept:
            s.close()
        with opened.get_lock():
            opened.value += count

    threads = [threading.Thread(target=connector, daemon=True) for _ in range(CHURN_THREADS)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(max(0.0, until + 5 - time.monotonic()))


def read_range_slowly(port, wanted, rate, window, give_up_at):
    """Asks for the first wanted bytes of the package of item 7 through a receive window of this
    size and reads them at rate bytes a second until they came or the monotonic time give_up_at;
    the body bytes received."""
    received = 0
    try:
        s = connect(port, 10.0)
        try:
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, window)
            s.sendall(f"GET /download/downloadmodelfile.aspx?id=7 HTTP/1.1\r\nHost: a\r\n"
                      f"Range: bytes=0-{wanted - 1}\r\n\r\n".encode())
            head = b""
            while b"\r\n\r\n" not in head:
                chunk = s.recv(4096)
                if not chunk:
                    return 0
                head += chunk
            received = len(head) - head.index(b"\r\n\r\n") - 4
            start = time.monotonic()
            while received < wanted and time.monotonic() < give_up_at:
                ahead = received / rate - (time.monotonic() - start)
                if ahead > 0:
                    time.sleep(ahead)
                chunk = s.recv(64 * 1024)
                if not chunk:
                    break
                received += len(chunk)
        finally:
            s.close()
    except OSError:
        pass
    return received


class Load:
    """Runs worker threads until stop is set; each loop is bounded by the phase's end."""

    def __init__(self, port, until):
        self.port = port
        self.until = until
        self.sockets = []
        self.lock = threading.Lock()
        self.threads = []
        self.report = []  # lines to print after the phase
        self.slow_ok = True
        self.churned = 0  # connections the churn opened

    def keep(self, s):
        with self.lock:
            self.sockets.append(s)

    def spawn(self, target, count):
        for _ in range(count):
            t = threading.Thread(target=target, daemon=True)
            t.start()
            self.threads.append(t)

    def readers(self):
        for _ in range(50):
            try:
                s = connect(self.port)
                s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                s.sendall(b"GET /download/downloadmodelfile.aspx?id=7 HTTP/1.1\r\nHost: a\r\n\r\n")
                self.keep(s)
            except OSError:
                pass

    def post(self):
        try:
            s = connect(self.port, 2.0)
            s.sendall(b"POST /ProductDetail.aspx?id=7 HTTP/1.1\r\nHost: a\r\nContent-Length: 1073741824\r\n\r\n")
            block = b"x" * (1024 * 1024)
            sent = 0
            while time.monotonic() < self.until and sent < (1 << 30):
                s.sendall(block)
                sent += len(block)
        except OSError:
            pass  # the service closed the connection: as it should

    def headers(self):
        try:
            s = connect(self.port, 2.0)
            s.sendall(b"GET /wendmoor/ HTTP/1.1\r\n")
            sent = 0
            while time.monotonic() < self.until and sent < (64 << 20):
                s.sendall(b"X-Fill: " + b"y" * 1000 + b"\r\n")
                sent += 1010
        except OSError:
            pass

    def idle(self):
        for _ in range(1100):
            if time.monotonic() > self.until:
                break
            try:
                self.keep(connect(self.port, 2.0))
            except OSError:
                pass

    def churn(self):
        # In a process of its own, so its many threads do not hold up this one's probe.
        context = multiprocessing.get_context("spawn")
        opened = context.Value("i", 0)
        process = context.Process(target=churn_process, args=(self.port, self.until, opened))
        process.start()
        process.join(max(1.0, self.until + 10 - time.monotonic()))
        if process.is_alive():
            process.terminate()
            process.join()
        with self.lock:
            self.churned += opened.value

    def slow_reader(self):
        # Part of the package, read at the slow rate, from a moment after the churn began.
        time.sleep(0.5)
        wanted = int(max(1.0, self.until - time.monotonic() - 1.0) * SLOW_READ_RATE)
        start = time.monotonic()
        received = read_range_slowly(self.port, wanted, SLOW_READ_RATE, 256 * 1024, self.until + 30)
        outcome = "complete" if received >= wanted else "cut"
        self.slow_ok = outcome == "complete"
        taken = time.monotonic() - start
        self.report.append(f"slow     download of {wanted / 1048576:.1f} MB at 2 MB/s: {outcome} "
                           f"({received / 1048576:.1f} MB in {taken:.1f} s)")

    def pipeline(self):
        try:
            s = connect(self.port, 2.0)
            s.settimeout(0.5)
            requests = b"GET /wendmoor/ HTTP/1.1\r\nHost: a\r\n\r\n" * 50
            self.keep(s)
            while time.monotonic() < self.until:
                s.sendall(requests)
        except socket.timeout:
            pass  # the service takes no more requests: the client waits, reading nothing
        except OSError:
            pass

    def logins(self):
        while time.monotonic() < self.until:
            request(self.port, login_target("demo", "wrong"), timeout=30.0)

    def start(self, kinds):
        if "readers" in kinds:
            self.spawn(self.readers, 1)
        if "post" in kinds:
            self.spawn(self.post, 4)
        if "headers" in kinds:
            self.spawn(self.headers, 8)
        if "idle" in kinds:
            self.spawn(self.idle, 1)
        if "logins" in kinds:
            self.spawn(self.logins, 8)
        if "churn" in kinds:
            self.spawn(self.churn, 1)
            self.spawn(self.slow_reader, 1)
        if "pipeline" in kinds:
            self.spawn(self.pipeline, 50)

    def finish(self):
        for t in self.threads:
            t.join(max(0.0, self.until + 35 - time.monotonic()))
        with self.lock:
            for s in self.sockets:
                try:
                    s.close()
                except OSError:
                    pass


def run_phase(service, name, kinds, seconds):
    until = time.monotonic() + seconds
    load = Load(service.port, until)
    peak = [service.rss_mb()]
    stop = threading.Event()

    def sample():
        while not stop.is_set():
            peak[0] = max(peak[0], service.rss_mb())
            time.sleep(0.1)

    sampler = threading.Thread(target=sample, daemon=True)
    sampler.start()
    load.start(kinds)
    time.sleep(0.5)  # let the load build up first
    pages = []
    while time.monotonic() < until:
        status, _, seconds_taken = request(service.port, "/wendmoor/", timeout=10.0)
        pages.append(seconds_taken if status == 200 else 10.0)
        time.sleep(0.2)
    load.finish()
    stop.set()
    sampler.join()
    pages.sort()
    worst = pages[-1] if pages else 10.0
    ok = (peak[0] < RSS_LIMIT_MB and worst < PAGE_LIMIT_S and load.slow_ok
          and service.process.poll() is None)
    print(f"{name:8s} peak memory {peak[0]:7.1f} MB   pages {len(pages):3d}   page ms min "
          f"{pages[0] * 1000 if pages else 0:6.1f} median {pages[len(pages) // 2] * 1000 if pages else 0:6.1f} "
          f"max {worst * 1000:7.1f}   {'ok' if ok else 'FAILED'}", flush=True)
    if load.churned:
        load.report.append(f"churn    {load.churned} connections opened in {seconds:.0f} s")
    for line in load.report:
        print("  " + line, flush=True)
    return ok


NOWATCH_LIMIT = 100  # folders the nowatch load's service may watch
NOWATCH_CLIENTS = 50


def nowatch_phase(program, folder, seconds, watch_limit):
    """50 clients fetch the page one after the other, each on a fresh connection, from a service
    of its own that can watch only some of the catalogue's folders (watch_limit of them; -1: as
    many as the system allows). The page must stay kept: every page within 1 s."""
    options = [] if watch_limit < 0 else ["--watch-limit", str(watch_limit)]
    service = Service(program, folder, options)
    until = time.monotonic() + seconds
    times = []
    lock = threading.Lock()
    peak = [service.rss_mb()]

    def client():
        while time.monotonic() < until:
            status, _, taken = request(service.port, "/wendmoor/", timeout=10.0)
            with lock:
                times.append(taken if status == 200 else 10.0)

    try:
        clients = [threading.Thread(target=client, daemon=True) for _ in range(NOWATCH_CLIENTS)]
        for t in clients:
            t.start()
        while time.monotonic() < until:
            peak[0] = max(peak[0], service.rss_mb())
            time.sleep(0.1)
        for t in clients:
            t.join(15)
        alive = service.process.poll() is None
    finally:
        service.stop()
    times.sort()
    worst = times[-1] if times else 10.0
    median = times[len(times) // 2] if times else 10.0
    ok = alive and worst < PAGE_LIMIT_S and peak[0] < RSS_LIMIT_MB
    limit = "the system's" if watch_limit < 0 else str(watch_limit)
    print(f"nowatch  peak memory {peak[0]:7.1f} MB   pages {len(times):5d}   page ms median "
          f"{median * 1000:6.1f} max {worst * 1000:7.1f}   ({NOWATCH_CLIENTS} clients, "
          f"watch limit {limit})   {'ok' if ok else 'FAILED'}", flush=True)
    return ok


COPIES_ITEMS = 4000
COPIES_CLIENTS = 250
COPIES_LIMIT_MB = 100


def many_copies(program, seconds):
    """COPIES_CLIENTS clients ask for the page of a COPIES_ITEMS-item catalogue and read nothing:
    one page held in memory must not become a copy in every connection."""
    with tempfile.TemporaryDirectory(prefix="service-copies-") as folder:
        make_folder(folder, COPIES_ITEMS)
        service = Service(program, folder)
        clients = []
        try:
            status, page, _ = request(service.port, "/wendmoor/", timeout=30.0)  # built and kept
            idle = service.rss_mb()
            peak = idle
            until = time.monotonic() + seconds
            for _ in range(COPIES_CLIENTS):
                if time.monotonic() > until:
                    break
                try:
                    s = connect(service.port, 2.0)
                    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
                    s.sendall(b"GET /wendmoor/ HTTP/1.1\r\nHost: a\r\n\r\n")
                    clients.append(s)
                except OSError:
                    pass
                peak = max(peak, service.rss_mb())
            while time.monotonic() < until:
                peak = max(peak, service.rss_mb())
                time.sleep(0.1)
            alive = service.process.poll() is None
        finally:
            for s in clients:
                s.close()
            service.stop()
    ok = status == 200 and alive and peak - idle < COPIES_LIMIT_MB
    print(f"copies   page {len(page) / 1048576:.2f} MB to {len(clients)} clients reading nothing: "
          f"{idle:.1f} MB idle, peak {peak:.1f} MB (+{peak - idle:.1f}, limit +{COPIES_LIMIT_MB})   "
          f"{'ok' if ok else 'FAILED'}", flush=True)
    return ok


DOWNLOAD_ITEMS = 4000
DOWNLOAD_BYTES = 64 * 1024 * 1024
DOWNLOAD_CLIENTS = 50
DOWNLOAD_STALL_LIMIT_S = 0.050
IDLE_DOWNLOADS = 15
DOWNLOAD_ID = "7"


def package_ranges(size):
    """The ten ranges the application asks for a package of this size (inclusive, overlapping)."""
    ranges = []
    for i in range(10):
        start, end = size * i // 10, size * (i + 1) // 10
        if i > 0:
            start -= 1
        ranges.append((start, end))
    return ranges


def download_item(port, timeout=30.0, item=DOWNLOAD_ID):
    """A HEAD and the ten ranges of the package, one after the other on one connection; (seconds,
    longest wait for the next received piece, counting the wait for each reply's first byte)."""
    target = f"/download/downloadmodelfile.aspx?id={item}"
    start = time.monotonic()
    stall = 0.0
    s = connect(port, timeout)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024 * 1024)
    buffer = b""
    body = memoryview(bytearray(1024 * 1024))  # see _Pieces

    def read_head():
        nonlocal buffer, stall
        while b"\r\n\r\n" not in buffer:
            before = time.monotonic()
            chunk = s.recv(1024 * 1024)
            stall = max(stall, time.monotonic() - before)
            if not chunk:
                raise OSError("closed in a head")
            buffer += chunk
        end = buffer.index(b"\r\n\r\n")
        head, buffer = buffer[:end], buffer[end + 4:]
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
        return int(head.split(b" ", 2)[1]), length

    try:
        s.sendall(f"HEAD {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
        status, size = read_head()
        if status != 200 or size <= 0:
            raise OSError(f"HEAD answered {status}")
        for first, last in package_ranges(size):
            s.sendall(f"GET {target} HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      f"Range: Bytes={first}-{last}\r\n\r\n".encode())
            status, length = read_head()
            if status not in (200, 206):
                raise OSError(f"a range answered {status}")
            received = len(buffer)
            buffer = b""
            while received < length:
                before = time.monotonic()
                got = s.recv_into(body, min(len(body), length - received))
                stall = max(stall, time.monotonic() - before)
                if not got:
                    raise OSError("closed in a body")
                received += got
        s.close()
    except OSError:
        return None, stall
    return time.monotonic() - start, stall


def download_figures(downloads):
    """Of download_item's results: the times of those done (sorted), how many failed, the longest
    pause, the median and the longest time (None when none was done)."""
    done = sorted(t for t, _ in downloads if t)
    pause = max((p for _, p in downloads), default=0.0)
    return (done, len(downloads) - len(done), pause, done[len(done) // 2] if done else None,
            done[-1] if done else None)


def page_clients_process(port, clients, until, results):
    """clients threads fetch the page again and again, each on a fresh connection; results gets
    every page's seconds (10 for a failed one). In a process of its own, so that the clients do
    not hold up the measured download."""
    times = []
    lock = threading.Lock()

    def client():
        while time.monotonic() < until:
            status, _, taken = request(port, "/wendmoor/", timeout=10.0)
            with lock:
                times.append(taken if status == 200 else 10.0)

    threads = [threading.Thread(target=client, daemon=True) for _ in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join(max(1.0, until + 15 - time.monotonic()))
    results.put(times)


def make_download_folder(folder, future, items=DOWNLOAD_ITEMS):
    make_folder(folder, items)
    with open(os.path.join(folder, "items", DOWNLOAD_ID, DOWNLOAD_ID + ".zip"), "r+b") as f:
        f.truncate(DOWNLOAD_BYTES)
        f.write(os.urandom(DOWNLOAD_BYTES))  # real bytes: a sparse file reads faster than a disk
    if future:
        ahead = time.time() + 3600
        for item in os.listdir(os.path.join(folder, "items")):
            os.utime(os.path.join(folder, "items", item, item + ".json"), (ahead, ahead))


def download_phase(program, seconds, future, page_processes):
    """Downloads one item on the idle service, then again and again while DOWNLOAD_CLIENTS clients
    fetch the page: a look at the folder for the page must not hold up the download."""
    name = "future" if future else "downloads"
    with tempfile.TemporaryDirectory(prefix="service-downloads-") as folder:
        make_download_folder(folder, future)
        service = Service(program, folder)
        try:
            request(service.port, "/wendmoor/", timeout=30.0)  # built once, as a user opens it
            download_item(service.port)  # the package just written is read once before timing
            idle = sorted(t for t, _ in (download_item(service.port) for _ in range(IDLE_DOWNLOADS)) if t)
            idle_time = idle[len(idle) // 2] if idle else None
            idle_worst = idle[-1] if idle else None
            context = multiprocessing.get_context("spawn")
            results = context.Queue()
            until = time.monotonic() + seconds
            clients = [context.Process(target=page_clients_process,
                                       args=(service.port, DOWNLOAD_CLIENTS // page_processes, until,
                                             results))
                       for _ in range(page_processes)]
            for process in clients:
                process.start()
            time.sleep(min(1.0, seconds / 4))  # let the clients get going
            loaded = []
            while time.monotonic() < until - 0.5:
                loaded.append(download_item(service.port))
            pages = []
            for _ in clients:
                pages += results.get(timeout=seconds + 30)
            for process in clients:
                process.join(30)
            alive = service.process.poll() is None
        finally:
            service.stop()
    done, failed, stall, median, worst = download_figures(loaded)
    pages.sort()
    page_median = pages[len(pages) // 2] if pages else 10.0
    page_worst = pages[-1] if pages else 10.0
    ok = (alive and idle_time is not None and median is not None and failed == 0
          and median <= 2 * idle_time and stall < DOWNLOAD_STALL_LIMIT_S and page_worst < PAGE_LIMIT_S)
    ms = lambda t: f"{t * 1000:.0f}" if t is not None else "-"
    print(f"{name:9s} {DOWNLOAD_BYTES >> 20} MB item (HEAD + 10 ranges) idle median {ms(idle_time)} "
          f"max {ms(idle_worst)} ms; with "
          f"{DOWNLOAD_CLIENTS} page clients {len(done)} downloads median {ms(median)} max {ms(worst)} ms, "
          f"longest pause {ms(stall)} ms{f', {failed} failed' if failed else ''}; "
          f"{len(pages)} pages median {ms(page_median)} max {ms(page_worst)} ms "
          f"({DOWNLOAD_ITEMS} items{', descriptions an hour ahead' if future else ''})   "
          f"{'ok' if ok else 'FAILED'}", flush=True)
    return ok


SLOWSHARE_ID = "8"
SLOWSHARE_READ_MS = (100, 200)
SLOWSHARE_PAUSE_LIMIT_S = 0.200
SLOW_CLIENTS = 8
SLOW_CLIENT_RATE = 1024 * 1024  # bytes a second, each
SLOW_CLIENT_WINDOW = 64 * 1024
SLOW_READ_RATIO_LIMIT = 1.5


def build_slowshare(folder):
    """Builds tools/slowshare.c (a FUSE passthrough whose reads wait) into the folder; the program,
    or None with the reason printed where FUSE cannot be had."""
    def skip(reason):
        print(f"slowshare skipped: {reason}", flush=True)
        return None

    if not os.path.exists("/dev/fuse"):
        return skip("no /dev/fuse")

    def fuse_flags():
        try:
            found = subprocess.run(["pkg-config", "--cflags", "--libs", "fuse3"], capture_output=True,
                                   text=True)
        except OSError:
            return None
        return found.stdout.split() if found.returncode == 0 else None

    flags = fuse_flags()
    if flags is None and os.geteuid() == 0 and shutil.which("apt-get"):
        print("slowshare: installing libfuse3-dev and fuse3", flush=True)
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", "libfuse3-dev",
                        "fuse3", "pkg-config"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
        flags = fuse_flags()
    if flags is None:
        return skip("no libfuse3 to build tools/slowshare.c with (apt-get install libfuse3-dev fuse3)")
    program = os.path.join(folder, "slowshare")
    built = subprocess.run(["cc", "-O2", "-o", program, os.path.join(ROOT, "tools", "slowshare.c"),
                            *flags], capture_output=True, text=True)
    if built.returncode != 0:
        return skip(f"tools/slowshare.c does not build: {built.stderr.strip()[:300]}")
    return program


class SlowShare:
    """The source folder mounted at the mount point through the passthrough, each read waiting
    read_ms first."""

    def __init__(self, program, source, mount_point, read_ms):
        self.mount_point = mount_point
        self.process = subprocess.Popen([program, source, mount_point, str(read_ms), "-f"],
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        deadline = time.monotonic() + 20
        while not os.path.ismount(mount_point):
            if time.monotonic() > deadline or self.process.poll() is not None:
                self.stop()
                raise OSError(self.process.stderr.read().decode(errors="replace").strip()
                              or "the mount did not come")
            time.sleep(0.05)

    def stop(self):
        if os.path.ismount(self.mount_point):
            if subprocess.run(["fusermount3", "-u", self.mount_point], stderr=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL).returncode != 0:
                subprocess.run(["umount", "-l", self.mount_point], stderr=subprocess.DEVNULL)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(10)


def bytes_read(pid):
    """What the process has read (read, pread) so far."""
    with open(f"/proc/{pid}/io") as f:
        for line in f:
            if line.startswith("rchar:"):
                return int(line.split()[1])
    return 0


def slow_client(port, wanted, received):
    """Reads the first wanted bytes of the local package slowly through a small window; adds what
    it received."""
    received.append(read_range_slowly(port, wanted, SLOW_CLIENT_RATE, SLOW_CLIENT_WINDOW,
                                      time.monotonic() + wanted / SLOW_CLIENT_RATE + 30))


def slowshare_phase(program, seconds, slow_mb):
    """One item (SLOWSHARE_ID) lies on a share whose reads take 100 or 200 ms (a FUSE passthrough
    mounted inside the catalogue folder); the local 64 MB item is downloaded on the idle service,
    then again and again while the slow item is downloaded beside it. Then SLOW_CLIENTS clients
    read the local item slowly, and the service's reads are set against what they received."""
    with tempfile.TemporaryDirectory(prefix="service-slowshare-") as work:
        share = build_slowshare(work)
        if share is None:
            return True
        folder = os.path.join(work, "catalogue")
        source = os.path.join(work, "share")
        os.makedirs(folder)
        os.makedirs(source)
        make_download_folder(folder, False, ITEMS)
        with open(os.path.join(source, SLOWSHARE_ID + ".json"), "w", encoding="utf-8") as f:
            json.dump({"name": "远处的椅子", "categoryname": "家具/餐厅", "price": "99"}, f,
                      ensure_ascii=False)
        with open(os.path.join(source, SLOWSHARE_ID + ".zip"), "wb") as f:
            f.truncate(slow_mb * 1024 * 1024)  # sparse: every read still goes through the share
        mount_point = os.path.join(folder, "items", SLOWSHARE_ID)
        os.makedirs(mount_point)
        results = [slowshare_run(program, share, source, mount_point, read_ms, seconds, slow_mb, i == 0)
                   for i, read_ms in enumerate(SLOWSHARE_READ_MS)]
    return all(results)


def slowshare_run(program, share, source, mount_point, read_ms, seconds, slow_mb, slow_clients):
    try:
        mounted = SlowShare(share, source, mount_point, read_ms)
    except OSError as error:
        print(f"slowshare skipped: the share does not mount ({error})", flush=True)
        return True
    ms = lambda t: f"{t * 1000:.0f}" if t is not None else "-"
    try:
        service = Service(program, os.path.dirname(os.path.dirname(mount_point)))
        try:
            request(service.port, "/wendmoor/", timeout=60.0)
            download_item(service.port)  # the package just written is read once before timing
            idle = [download_item(service.port) for _ in range(IDLE_DOWNLOADS)]
            alone, alone_pause = download_item(service.port, timeout=60.0, item=SLOWSHARE_ID)

            slow_times = []
            stop = threading.Event()

            def slow_downloads():
                while not stop.is_set():
                    slow_times.append(download_item(service.port, timeout=60.0, item=SLOWSHARE_ID))

            beside = threading.Thread(target=slow_downloads, daemon=True)
            beside.start()
            time.sleep(min(1.0, seconds / 4))  # the slow item's reads are under way
            loaded = []
            until = time.monotonic() + seconds
            while time.monotonic() < until:
                loaded.append(download_item(service.port))
            stop.set()
            beside.join(slow_mb * read_ms / 10 + 60)

            ratio_line, ratio_ok = "", True
            if slow_clients:
                before = bytes_read(service.process.pid)
                received = []
                wanted = int(SLOW_CLIENT_RATE * seconds)
                clients = [threading.Thread(target=slow_client, args=(service.port, wanted, received),
                                            daemon=True) for _ in range(SLOW_CLIENTS)]
                for t in clients:
                    t.start()
                for t in clients:
                    t.join(seconds + 60)
                time.sleep(0.5)  # the connections closed, the service stopped reading
                read = bytes_read(service.process.pid) - before
                sent = sum(received)
                ratio = read / sent if sent else float("inf")
                ratio_ok = ratio <= SLOW_READ_RATIO_LIMIT
                ratio_line = (f"; {SLOW_CLIENTS} clients reading {SLOW_CLIENT_RATE >> 20} MB/s each got "
                              f"{sent / 1048576:.1f} MB, the service read {read / 1048576:.1f} MB "
                              f"({ratio:.2f}x)")
            alive = service.process.poll() is None
        finally:
            service.stop()
    finally:
        mounted.stop()
    _, _, idle_pause, idle_time, idle_worst = download_figures(idle)
    done, failed, pause, median, worst = download_figures(loaded)
    slow_done, slow_failed, _, _, _ = download_figures(slow_times)
    ok = (alive and idle_time is not None and median is not None and failed == 0 and slow_failed == 0
          and alone is not None and median <= 2 * idle_time and pause < SLOWSHARE_PAUSE_LIMIT_S
          and ratio_ok)
    print(f"slowshare {read_ms} ms a read: {DOWNLOAD_BYTES >> 20} MB local item idle median "
          f"{ms(idle_time)} max {ms(idle_worst)} ms, longest pause "
          f"{ms(idle_pause)} ms; beside the slow item "
          f"{len(done)} downloads median {ms(median)} max {ms(worst)} ms, longest pause {ms(pause)} ms"
          f"{f', {failed} failed' if failed else ''}; the {slow_mb} MB slow item alone {ms(alone)} ms "
          f"(longest pause {ms(alone_pause)}), beside {len(slow_done)} in "
          f"{', '.join(ms(t) for t in slow_done) or '-'} ms{f', {slow_failed} failed' if slow_failed else ''}"
          f"{ratio_line}   {'ok' if ok else 'FAILED'}", flush=True)
    return ok


def login_times(service):
    # Taken in turns, so a change in the machine's load falls on both alike.
    times = {"demo": [], "nobody": []}
    for _ in range(5):
        for user, taken_so_far in times.items():
            status, _, taken = request(service.port, login_target(user, "wrong"), timeout=30.0)
            taken_so_far.append(taken if status == 200 else 30.0)
    known, unknown = (sum(times[u]) / len(times[u]) * 1000 for u in ("demo", "nobody"))
    print(f"logins   wrong password {known:7.1f} ms   unknown name {unknown:7.1f} ms (mean of 5)")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--service", help="the service program (default: the one built under build/)")
    parser.add_argument("--seconds", type=float, default=6.0, help="length of each load (default 6)")
    parser.add_argument("--phases",
                        default="readers,post,headers,idle,logins,churn,pipeline,all,nowatch,copies,"
                                "downloads,future,slowshare",
                        help="the loads to run, comma-separated (default: all of them in turn)")
    parser.add_argument("--watch-limit", type=int, default=NOWATCH_LIMIT,
                        help=f"folders the nowatch load's service may watch (default "
                             f"{NOWATCH_LIMIT}; -1: the system's limit)")
    parser.add_argument("--page-processes", type=int, default=1, choices=(1, 2, 5, 10, 25, 50),
                        help="processes the downloads and future loads' 50 page clients run in "
                             "(default 1; more read pages faster)")
    parser.add_argument("--slow-mb", type=int, default=64,
                        help="size of the slowshare load's item on the slow share (default 64)")
    args = parser.parse_args()
    wanted = [name for name in args.phases.split(",") if name]
    program = args.service or find_service()
    if not program:
        raise SystemExit("no wendmoor-catalogue-service built; give --service")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(max(soft, 4096), hard), hard))

    with tempfile.TemporaryDirectory(prefix="service-load-") as folder:
        make_folder(folder)
        service = Service(program, folder)
        try:
            print(f"service {program} on 127.0.0.1:{service.port}, {service.rss_mb():.1f} MB at start")
            login_times(service)
            phases = [("readers", {"readers"}), ("post", {"post"}), ("headers", {"headers"}),
                      ("idle", {"idle"}), ("logins", {"logins"}), ("churn", {"churn"}),
                      ("pipeline", {"pipeline"}),
                      ("all", {"readers", "post", "headers", "idle", "logins", "churn", "pipeline"})]
            unknown = (set(wanted) - {name for name, _ in phases}
                       - {"nowatch", "copies", "downloads", "future", "slowshare"})
            if unknown:
                raise SystemExit(f"unknown phases: {', '.join(sorted(unknown))}")
            results = [run_phase(service, name, kinds, args.seconds) for name, kinds in phases if name in wanted]
        finally:
            service.stop()
        if "nowatch" in wanted:
            results.append(nowatch_phase(program, folder, args.seconds, args.watch_limit))
    if "copies" in wanted:
        results.append(many_copies(program, args.seconds))
    for name in ("downloads", "future"):
        if name in wanted:
            results.append(download_phase(program, args.seconds, name == "future",
                                          args.page_processes))
    if "slowshare" in wanted:
        results.append(slowshare_phase(program, args.seconds, args.slow_mb))
    ok = all(results)
    print("the service held" if ok else "the service did NOT hold")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
