#!/usr/bin/python3
"""Transcription speed of the engine next to the PyTorch network of parakeet_reference.py.

  parakeet_speed_comparison.py BENCHMARK MODEL_FOLDER [--engine-model FOLDER] [--repetitions N]

Times, for 10 s and 60 s of audio on 2 and 8 threads:
- PyTorch (Debian's python3-torch) running the reference network on MODEL_FOLDER's weights at its
  fastest setting: one intra-op thread, OpenBLAS at the row's thread count, freed memory kept
  (mallopt), front end, encoder and greedy TDT decoding;
- the engine's benchmark program BENCHMARK (build/release/bench/recognition/qv_parakeet_benchmark)
  on --engine-model (default MODEL_FOLDER).
Each figure is the minimum over the repetitions (5 by default). Prints the table and the ratio
PyTorch / engine per row. The OpenBLAS environment is left as it is; thread counts are set
through OpenBLAS's own call.
"""

import argparse
import ctypes
import json
import math
import os
import re
import subprocess
import sys
import time
from pathlib import Path

ROWS = ((10, 2), (10, 8), (60, 2), (60, 8))


def keep_freed_memory():
    libc = ctypes.CDLL("libc.so.6")
    m_trim_threshold, m_mmap_threshold = -1, -3
    libc.mallopt(m_mmap_threshold, 1 << 30)
    libc.mallopt(m_trim_threshold, (1 << 31) - 1)


def test_audio(seconds):
    """The benchmark's signal: a voiced sound with a gliding pitch, syllables, bursts and noise."""
    import numpy as np
    rate = 16000
    t = np.arange(seconds * rate) / rate
    phase = np.cumsum(2 * np.pi * (130 + 30 * np.sin(2 * np.pi * 0.7 * t)) / rate)
    voiced = sum(np.sin(h * phase) / h for h in range(1, 21))
    syllable = np.mod(t, 0.4)
    loudness = np.where(syllable < 0.25, np.sin(np.pi * syllable / 0.25), 0.0)
    random = np.random.default_rng(7)
    burst = np.where((syllable > 0.28) & (syllable < 0.34), 0.05 * random.standard_normal(t.size), 0.0)
    return (0.2 * voiced * loudness + burst + 0.002 * random.standard_normal(t.size)).astype(np.float32)


def read_safetensors(path):
    import numpy as np
    import torch
    data = np.memmap(path, dtype=np.uint8, mode="r")
    length = int.from_bytes(bytes(data[:8]), "little")
    header = json.loads(bytes(data[8:8 + length]))
    tensors = {}
    for name, entry in header.items():
        if name == "__metadata__":
            continue
        begin, end = entry["data_offsets"]
        raw = data[8 + length + begin:8 + length + end]
        if entry["dtype"] == "F32":
            values = raw.view(np.float32)
        elif entry["dtype"] == "BF16":
            values = (raw.view(np.uint16).astype(np.uint32) << 16).view(np.float32)
        elif entry["dtype"] == "F16":
            values = raw.view(np.float16).astype(np.float32)
        else:
            raise ValueError(f"{name}: {entry['dtype']}")
        tensors[name] = torch.from_numpy(values.reshape(entry["shape"]).copy())
    return tensors


def pytorch_worker(folder, threads, repetitions):
    """Runs in its own process: prints {seconds: minimum time} as JSON."""
    keep_freed_memory()
    ctypes.CDLL("libopenblas.so.0").openblas_set_num_threads(threads)
    import torch
    sys.path.insert(0, str(Path(__file__).resolve().parent))
    import parakeet_reference as reference
    torch.set_num_threads(1)
    torch.set_grad_enabled(False)
    manifest = json.loads((Path(folder) / "config.json").read_text())
    cfg = dict(reference.FULL_SIZE)
    cfg.update(manifest["preprocessor"])
    cfg.update(manifest["encoder"])
    cfg.update(manifest["prediction"])
    cfg.update(manifest["joint"])
    cfg["vocabulary_size"] = manifest["vocabulary_size"]
    model = reference.ParakeetTdt(cfg)
    missing, unexpected = model.load_state_dict(read_safetensors(Path(folder) / "model.safetensors"), strict=False)
    missing = [name for name in missing if not name.endswith("num_batches_tracked")]
    if missing or unexpected:
        raise SystemExit(f"weights do not fit the network: missing {missing}, unexpected {unexpected}")
    model.eval()

    def transcribe(audio):
        x = torch.from_numpy(audio)[None, :]
        lengths = torch.tensor([audio.size])
        features, valid = model.preprocessor.featurizer(x, lengths)
        encoded, encoded_lengths = model.encoder(features, valid, masked=True)
        model.greedy_tdt(encoded[0, :int(encoded_lengths[0])])

    transcribe(test_audio(2))
    result = {}
    for seconds in sorted({s for s, t in ROWS}):
        audio = test_audio(seconds)
        best = math.inf
        for _ in range(repetitions):
            start = time.perf_counter()
            transcribe(audio)
            best = min(best, time.perf_counter() - start)
        result[seconds] = best
    print(json.dumps(result))


def engine_times(benchmark, folder, repetitions):
    output = subprocess.run(
        [benchmark, f"--model={folder}", f"--benchmark_repetitions={repetitions}", "--benchmark_format=json"],
        check=True, capture_output=True, text=True).stdout
    report = json.loads(output[output.index("{"):])
    best = {}
    for run in report["benchmarks"]:
        found = re.search(r"audio_s:(\d+)/threads:(\d+)", run["name"])
        if run.get("run_type") != "iteration" or not found:
            continue
        seconds, threads = int(found.group(1)), int(found.group(2))
        processing = run["rtf"] * seconds
        best[(seconds, threads)] = min(best.get((seconds, threads), math.inf), processing)
    return best


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("benchmark")
    parser.add_argument("model")
    parser.add_argument("--engine-model")
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--worker-threads", type=int, help=argparse.SUPPRESS)
    arguments = parser.parse_args()
    if arguments.worker_threads:
        pytorch_worker(arguments.model, arguments.worker_threads, arguments.repetitions)
        return

    load = os.getloadavg()[0]
    torch_times = {}
    for threads in sorted({t for s, t in ROWS}):
        output = subprocess.run(
            [sys.executable, __file__, arguments.benchmark, arguments.model, "--repetitions",
             str(arguments.repetitions), "--worker-threads", str(threads)],
            check=True, capture_output=True, text=True).stdout
        for seconds, value in json.loads(output.strip().splitlines()[-1]).items():
            torch_times[(int(seconds), threads)] = value
            print(f"PyTorch, {seconds} s of audio on {threads} threads: {value:.3f} s", flush=True)
    engine = engine_times(arguments.benchmark, arguments.engine_model or arguments.model, arguments.repetitions)

    print(f"minimum of {arguments.repetitions} runs; load average {load:.1f} at the start, "
          f"{os.getloadavg()[0]:.1f} at the end")
    print(f"{'audio':>6} {'threads':>7} {'PyTorch s':>10} {'engine s':>9} {'engine x real time':>19} {'PyTorch/engine':>15}")
    for seconds, threads in ROWS:
        reference_time = torch_times[(seconds, threads)]
        engine_time = engine[(seconds, threads)]
        print(f"{seconds:>5}s {threads:>7} {reference_time:>10.3f} {engine_time:>9.3f} "
              f"{seconds / engine_time:>19.1f} {reference_time / engine_time:>15.2f}")


if __name__ == "__main__":
    main()
