#!/usr/bin/python3
"""Load run of the browser-extension server of the running program: 20 extension
clients send 500 messages a second in total for 10 seconds (an "activeTab" report and
a "ping" in turn). Every ping must be answered (messages of a connection are handled
in order, so the last answer shows every message before it was handled) and no
connection may drop. Reports the server's CPU during the run.

Usage: bench/websocket_load.py [--program build-release/bin/tamlo]"""

import argparse
import asyncio
import json
import statistics
import time

import tamlo_desktop
import websockets

CLIENTS = 20
RATE = 500  # messages a second, all clients together
SECONDS = 10
ORIGIN = "chrome-extension://abcdefghijklmnopabcdefghijklmnop"


async def client(index, results):
    per_client = RATE // CLIENTS
    total = per_client * SECONDS
    sent_pings = {}
    round_trips = []
    dropped = False
    async with websockets.connect("ws://127.0.0.1:21480", origin=ORIGIN, max_queue=None) as socket:
        async def receive():
            answered = 0
            while answered < total // 2:
                message = json.loads(await socket.recv())
                if message.get("type") == "pong":
                    round_trips.append(time.monotonic() - sent_pings[answered])
                    answered += 1
            return answered

        receiver = asyncio.create_task(receive())
        start = time.monotonic()
        for n in range(total):
            await asyncio.sleep(max(0, start + n / per_client - time.monotonic()))
            if n % 2 == 0:
                await socket.send(json.dumps({"type": "activeTab", "browser": f"Browser {index}",
                                              "domain": f"site{n % 50}.example.com", "incognito": False}))
            else:
                sent_pings[len(sent_pings)] = time.monotonic()
                await socket.send(json.dumps({"type": "ping", "browser": f"Browser {index}"}))
        try:
            answered = await asyncio.wait_for(receiver, 30)
        except (asyncio.TimeoutError, websockets.ConnectionClosed):
            answered = len(round_trips)
            dropped = True
    results.append((total, len(sent_pings), answered, dropped, round_trips))


async def run():
    results = []
    await asyncio.gather(*(client(i, results) for i in range(CLIENTS)))
    return results


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", default=tamlo_desktop.DEFAULT_PROGRAM)
    args = parser.parse_args()

    with tamlo_desktop.desktop(args.program) as d:
        pid = d.start_tamlo()
        start_cpu = tamlo_desktop.cpu_seconds(pid)
        start = time.monotonic()
        results = asyncio.run(run())
        elapsed = time.monotonic() - start
        cpu = tamlo_desktop.cpu_seconds(pid) - start_cpu

    sent = sum(r[0] for r in results)
    pings = sum(r[1] for r in results)
    answered = sum(r[2] for r in results)
    dropped = sum(1 for r in results if r[3])
    trips = sorted(t for r in results for t in r[4])
    print(f"{len(results)} clients sent {sent} messages in {elapsed:.1f} s ({pings} pings, {answered} answered)")
    print(f"Connections dropped: {dropped}")
    if trips:
        p99 = trips[int(len(trips) * 0.99) - 1]
        print(f"Ping round trip: median {statistics.median(trips) * 1000:.2f} ms, 99th percentile {p99 * 1000:.2f} ms")
    print(f"Server CPU during the run: {cpu:.2f} s = {100 * cpu / elapsed:.1f} % of one core")
    return 0 if answered == pings and dropped == 0 else 1


if __name__ == "__main__":
    raise SystemExit(main())
