#!/usr/bin/env python3
"""Load check of the live server, run by hand (not a test).

Starts `velk-layview serve` on a free loopback port with a board loaded,
then runs concurrent keep-alive clients that mix GET /state, GET /ui/pull,
POST /console and POST /ui/toast for a while. Prints requests per second,
latency percentiles, failures and the server's resident memory over time;
then measures GET /state alone.

  bench/server_load.py [--binary build-release/src/main/velk-layview]
                       [--board /usr/share/kicad/demos/video/video.kicad_pcb]
                       [--clients 32] [--seconds 30]
"""
import argparse
import http.client
import json
import os
import random
import socket
import subprocess
import sys
import threading
import time


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def percentile(values, p):
    if not values:
        return 0.0
    values = sorted(values)
    return values[min(len(values) - 1, int(len(values) * p))]


REQUESTS = [
    ("GET", "/state", None),
    ("GET", "/ui/pull", None),
    ("POST", "/console", b'{"level":"info","msg":"load test line"}'),
    ("POST", "/ui/toast", b'{"message":"load","type":"info"}'),
]


def client(port, stop, results, lock, mix):
    conn = None
    latencies, failures, count = [], 0, 0
    rng = random.Random()
    while not stop.is_set():
        method, path, body = rng.choice(mix)
        start = time.perf_counter()
        try:
            if conn is None:
                conn = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
            headers = {"Content-Type": "application/json"} if body else {}
            conn.request(method, path, body=body, headers=headers)
            resp = conn.getresponse()
            data = resp.read()
            if resp.status != 200 or not data:
                failures += 1
            if resp.getheader("Connection", "").lower() == "close":
                conn.close()
                conn = None
        except (OSError, http.client.HTTPException):
            failures += 1
            if conn is not None:
                conn.close()
            conn = None
            continue
        latencies.append(time.perf_counter() - start)
        count += 1
    with lock:
        results["latencies"].extend(latencies)
        results["failures"] += failures
        results["count"] += count


def run_phase(port, clients, seconds, mix, pid, label):
    stop = threading.Event()
    lock = threading.Lock()
    results = {"latencies": [], "failures": 0, "count": 0}
    threads = [threading.Thread(target=client,
                                args=(port, stop, results, lock, mix))
               for _ in range(clients)]
    cpu_before = cpu_seconds(pid)
    start = time.time()
    for t in threads:
        t.start()
    rss = []
    while time.time() - start < seconds:
        time.sleep(1)
        rss.append(rss_kib(pid))
    stop.set()
    for t in threads:
        t.join()
    elapsed = time.time() - start
    cpu = cpu_seconds(pid) - cpu_before
    lat = results["latencies"]
    print(f"{label}: {clients} clients, {elapsed:.1f} s, "
          f"{results['count']} requests, {results['count'] / elapsed:.0f} req/s, "
          f"failures {results['failures']}, "
          f"p50 {percentile(lat, 0.5) * 1000:.1f} ms, "
          f"p99 {percentile(lat, 0.99) * 1000:.1f} ms, "
          f"max {max(lat, default=0) * 1000:.1f} ms")
    if results["count"]:
        per = cpu / results["count"]
        print(f"  server CPU {cpu:.2f} s = {per * 1000:.2f} ms per request "
              f"(~{1 / per if per else 0:.0f} req/s per core); "
              f"load average {os.getloadavg()[0]:.1f}")
    if rss:
        warm = rss[min(len(rss) - 1, 4)]
        print(f"  server RSS KiB: after warm-up {warm}, end {rss[-1]}, "
              f"max {max(rss)} (samples {rss[::max(1, len(rss) // 10)]})")
    return results["failures"]


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--binary", default=os.path.join(
        here, "..", "build-server", "src", "main", "velk-layview"))
    ap.add_argument("--board",
                    default="/usr/share/kicad/demos/video/video.kicad_pcb")
    ap.add_argument("--clients", type=int, default=32)
    ap.add_argument("--seconds", type=int, default=30)
    ap.add_argument("--state-seconds", type=int, default=10)
    ap.add_argument("--state-clients", type=int, default=8)
    args = ap.parse_args()

    env = dict(os.environ)
    env["VELK_PORT_FORWARD_HOST"] = "127.0.0.1"
    env["KICAD_SERVICE_API"] = "http://127.0.0.1:1"
    port = free_port()
    server = subprocess.Popen(
        [args.binary, "serve", "--port", str(port), "--file", args.board],
        env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        deadline = time.time() + 120
        while time.time() < deadline:
            try:
                c = http.client.HTTPConnection("127.0.0.1", port, timeout=5)
                c.request("GET", "/version")
                if c.getresponse().status == 200:
                    break
            except OSError:
                time.sleep(0.2)
            if server.poll() is not None:
                sys.exit("server exited: " + server.stderr.read().decode())
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        c.request("GET", "/state")
        state = c.getresponse().read()
        print(f"board {args.board}: /state is {len(state)} bytes, "
              f"name {json.loads(state)['name']!r}")
        failures = run_phase(port, args.clients, args.seconds, REQUESTS,
                             server.pid, "mixed")
        failures += run_phase(port, args.state_clients, args.state_seconds,
                              [REQUESTS[0]], server.pid, "GET /state only")
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
        c.request("POST", "/shutdown", body=b"")
        c.getresponse().read()
        code = server.wait(timeout=30)
        print(f"serve exited with {code}")
        sys.exit(1 if failures or code != 0 else 0)
    finally:
        if server.poll() is None:
            server.kill()
            server.wait()


if __name__ == "__main__":
    main()
