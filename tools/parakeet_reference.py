#!/usr/bin/python3
"""Reference of the Parakeet TDT network in PyTorch, for the speech engine's tests and benchmark.

The network is built here the way NeMo's ASR modules compute it, padding masks included
(FilterbankFeatures, ConvSubsampling with its masked convolution sequence, RelPositionalEncoding,
RelPositionMultiHeadAttention, ConformerConvolution with its padding mask, the RNN-T prediction
network, the joint network and greedy TDT decoding). Two uses:

  parakeet_reference.py tiny FIXTURE_FOLDER
      writes a tiny model folder (d_model 32, 2 layers, 24 tokens) under FIXTURE_FOLDER/tiny-model,
      the test recording FIXTURE_FOLDER/speech.wav and the expected output of every stage
      (FIXTURE_FOLDER/expected.safetensors, FIXTURE_FOLDER/expected.json). The reference runs in
      float64 on the float32 weights, so the expected values are those of exact arithmetic.

  parakeet_reference.py full MODEL_FOLDER [--dtype bfloat16]
      writes a full-size model folder (0.6 B parameters, float32, about 2.5 GB, or bfloat16,
      about 1.25 GB, which the engine keeps in bfloat16) with random weights, for the speed
      benchmark. Never commit it.

  parakeet_reference.py nemo MODEL_FOLDER OUTPUT.nemo [--gzip]
      writes the model of a folder as a .nemo archive the way NeMo saves one: a tar of
      model_config.yaml, model_weights.ckpt (torch.save of the module's state dict, batch
      counters included) and the tokenizer files. `tiny` also writes FIXTURE_FOLDER/tiny.nemo.

Only this script uses PyTorch and PyYAML (Debian's python3-torch and python3-yaml); the build and
the tests never do.
"""

import argparse
import json
import math
import io
import struct
import sys
import tarfile
import tempfile
import wave
from pathlib import Path

import numpy as np
import torch
import torch.nn.functional as F
import yaml
from torch import nn

MODEL_FOLDER_FILES = ("config.json", "model.safetensors", "parakeet_vocab.json")

FULL_SIZE = {
    "model_name": "parakeet-tdt-0.6b-v3",
    "sample_rate": 16000,
    "n_fft": 512,
    "window_size": 400,
    "hop_length": 160,
    "preemphasis": 0.97,
    "features": 128,
    "log_zero_guard": 2.0 ** -24,
    "d_model": 1024,
    "n_layers": 24,
    "n_heads": 8,
    "ff_expansion_factor": 4,
    "conv_kernel_size": 9,
    "subsampling_factor": 8,
    "subsampling_conv_channels": 256,
    "xscaling": True,
    "use_bias": False,
    "pred_hidden": 640,
    "pred_rnn_layers": 2,
    "joint_hidden": 640,
    "vocabulary_size": 8192,
    "durations": [0, 1, 2, 3, 4],
    "max_symbols_per_step": 10,
}

TINY = dict(
    FULL_SIZE,
    model_name="tiny-fastconformer-tdt",
    features=32,
    d_model=32,
    n_layers=2,
    n_heads=4,
    subsampling_conv_channels=8,
    use_bias=True,
    pred_hidden=16,
    joint_hidden=16,
    vocabulary_size=24,
)

# Lengths of the parity cases, in samples of the 1.6 s test recording. Valid mel frames are
# samples // 160: 150 (even; 150 -> 75 -> 38 -> 19, an odd length on the way), 155 (odd) and
# 160 (even; 161 frames computed, encoded length 20 of 21 frames).
CASE_LENGTHS = (24000, 24800, 25600)

TINY_PIECES = [
    "<unk>", "▁the", "▁a", "▁to", "▁and", "s", "ing", "ed", "▁of", "▁in", "er", "▁it", "▁is",
    "ly", "▁we", "▁you", "o", "e", ",", ".", "▁that", "re", "▁on", "▁be",
]


# ----------------------------------------------------------------------------------------------
# Model folder: manifest, vocabulary, safetensors
# ----------------------------------------------------------------------------------------------

def manifest(cfg):
    return {
        "format_version": 1,
        "architecture": "fastconformer-tdt",
        "model_name": cfg["model_name"],
        "weight_dtype": cfg.get("weight_dtype", "float32"),
        "preprocessor": {
            "sample_rate": cfg["sample_rate"],
            "n_fft": cfg["n_fft"],
            "window_size": cfg["window_size"],
            "hop_length": cfg["hop_length"],
            "preemphasis": cfg["preemphasis"],
            "features": cfg["features"],
            "log_zero_guard": cfg["log_zero_guard"],
            "normalize": "per_feature",
        },
        "encoder": {
            "d_model": cfg["d_model"],
            "n_layers": cfg["n_layers"],
            "n_heads": cfg["n_heads"],
            "ff_expansion_factor": cfg["ff_expansion_factor"],
            "conv_kernel_size": cfg["conv_kernel_size"],
            "subsampling": "dw_striding",
            "subsampling_factor": cfg["subsampling_factor"],
            "subsampling_conv_channels": cfg["subsampling_conv_channels"],
            "xscaling": cfg["xscaling"],
            "use_bias": cfg["use_bias"],
        },
        "prediction": {
            "pred_hidden": cfg["pred_hidden"],
            "pred_rnn_layers": cfg["pred_rnn_layers"],
        },
        "joint": {"joint_hidden": cfg["joint_hidden"]},
        "vocabulary_size": cfg["vocabulary_size"],
        "blank_id": cfg["vocabulary_size"],
        "durations": cfg["durations"],
        "max_symbols_per_step": cfg["max_symbols_per_step"],
    }


def write_json(path, value):
    path.write_text(json.dumps(value, indent=1, ensure_ascii=False) + "\n", encoding="utf-8")


def safetensors_dtype(array):
    # bfloat16 travels as its raw 16-bit patterns: numpy has no bfloat16.
    return {np.dtype(np.float32): "F32", np.dtype(np.float16): "F16", np.dtype(np.uint16): "BF16"}[array.dtype]


def write_safetensors(path, tensors):
    """tensors: an ordered list of (name, numpy array). Data is streamed, never concatenated."""
    header = {}
    offset = 0
    for name, array in tensors:
        size = array.nbytes
        header[name] = {
            "dtype": safetensors_dtype(array),
            "shape": list(array.shape),
            "data_offsets": [offset, offset + size],
        }
        offset += size
    encoded = json.dumps(header, separators=(",", ":")).encode("utf-8")
    encoded += b" " * (-len(encoded) % 8)
    with open(path, "wb") as out:
        out.write(struct.pack("<Q", len(encoded)))
        out.write(encoded)
        for _, array in tensors:
            out.write(np.ascontiguousarray(array).tobytes())


def write_wav16(path, samples_int16, rate):
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(samples_int16.astype("<i2").tobytes())


# ----------------------------------------------------------------------------------------------
# Front end (NeMo FilterbankFeatures)
# ----------------------------------------------------------------------------------------------

# The Slaney mel scale: linear below 1 kHz (3 mels per 200 Hz), logarithmic above.
SLANEY_LINEAR_STEP = 200.0 / 3.0
SLANEY_LOG_START_HZ = 1000.0
SLANEY_LOG_START_MEL = SLANEY_LOG_START_HZ / SLANEY_LINEAR_STEP
SLANEY_LOG_STEP = math.log(6.4) / 27.0


def hz_to_mel_slaney(hz):
    hz = np.asarray(hz, dtype=np.float64)
    mel = hz / SLANEY_LINEAR_STEP
    above = hz >= SLANEY_LOG_START_HZ
    mel[above] = SLANEY_LOG_START_MEL + np.log(hz[above] / SLANEY_LOG_START_HZ) / SLANEY_LOG_STEP
    return mel


def mel_to_hz_slaney(mel):
    mel = np.asarray(mel, dtype=np.float64)
    hz = mel * SLANEY_LINEAR_STEP
    above = mel >= SLANEY_LOG_START_MEL
    hz[above] = SLANEY_LOG_START_HZ * np.exp(SLANEY_LOG_STEP * (mel[above] - SLANEY_LOG_START_MEL))
    return hz


def slaney_mel_filterbank(sample_rate, n_fft, n_mels):
    """Triangular filters evenly spaced on the Slaney mel scale, area-normalised ([n_mels, bins])."""
    bins = n_fft // 2 + 1
    bin_hz = np.linspace(0.0, sample_rate / 2.0, bins)
    edges_mel = np.linspace(hz_to_mel_slaney([0.0])[0], hz_to_mel_slaney([sample_rate / 2.0])[0], n_mels + 2)
    edges_hz = mel_to_hz_slaney(edges_mel)
    widths = np.diff(edges_hz)
    distance = edges_hz[:, None] - bin_hz[None, :]
    filters = np.zeros((n_mels, bins))
    for m in range(n_mels):
        rising = -distance[m] / widths[m]
        falling = distance[m + 2] / widths[m + 1]
        filters[m] = np.maximum(0.0, np.minimum(rising, falling))
    filters *= (2.0 / (edges_hz[2:n_mels + 2] - edges_hz[:n_mels]))[:, None]
    return filters


class FilterbankFeatures(nn.Module):
    def __init__(self, cfg):
        super().__init__()
        self.n_fft = cfg["n_fft"]
        self.hop = cfg["hop_length"]
        self.win = cfg["window_size"]
        self.preemphasis = cfg["preemphasis"]
        self.guard = cfg["log_zero_guard"]
        self.register_buffer("window", torch.hann_window(self.win, periodic=False))
        fb = slaney_mel_filterbank(cfg["sample_rate"], self.n_fft, cfg["features"])
        self.register_buffer("fb", torch.tensor(fb, dtype=torch.float32).unsqueeze(0))

    def valid_frames(self, sample_counts):
        # centre padding of n_fft // 2 on both sides: (length + 2 * (n_fft // 2) - n_fft) // hop
        return torch.div(sample_counts + 2 * (self.n_fft // 2) - self.n_fft, self.hop, rounding_mode="floor")

    def forward(self, audio, sample_counts):
        """audio [B, N], sample_counts [B] -> features [B, mels, frames], valid frame counts [B]."""
        valid = self.valid_frames(sample_counts)
        in_time = torch.arange(audio.shape[1])[None, :] < sample_counts[:, None]
        x = torch.cat((audio[:, :1], audio[:, 1:] - self.preemphasis * audio[:, :-1]), dim=1)
        x = x.masked_fill(~in_time, 0.0)
        spectrum = torch.stft(x, n_fft=self.n_fft, hop_length=self.hop, win_length=self.win, center=True,
                              window=self.window.to(x.dtype), return_complex=True, pad_mode="constant")
        magnitude = torch.sqrt(torch.view_as_real(spectrum).pow(2).sum(-1))
        power = magnitude.pow(2.0)
        mel = torch.matmul(self.fb.to(x.dtype), power)
        logmel = torch.log(mel + self.guard)

        frames = logmel.shape[2]
        in_frames = torch.arange(frames)[None, :] < valid[:, None]
        count = in_frames.sum(dim=1)[:, None].to(x.dtype)
        mean = torch.where(in_frames[:, None, :], logmel, 0.0).sum(dim=2) / count
        centred = torch.where(in_frames[:, None, :], logmel - mean[:, :, None], 0.0)
        std = torch.sqrt(centred.pow(2).sum(dim=2) / (count - 1.0)) + 1e-5
        features = (logmel - mean[:, :, None]) / std[:, :, None]
        features = features.masked_fill(~in_frames[:, None, :], 0.0)
        return features, valid


class Preprocessor(nn.Module):
    def __init__(self, cfg):
        super().__init__()
        self.featurizer = FilterbankFeatures(cfg)


# ----------------------------------------------------------------------------------------------
# Encoder (NeMo ConformerEncoder with dw_striding ConvSubsampling and rel_pos attention)
# ----------------------------------------------------------------------------------------------

def time_mask(length, lengths):
    return torch.arange(length)[None, :] < lengths[:, None]


class ConvSubsampling(nn.Module):
    def __init__(self, cfg):
        super().__init__()
        channels = cfg["subsampling_conv_channels"]
        stages = int(math.log2(cfg["subsampling_factor"]))
        layers = [nn.Conv2d(1, channels, kernel_size=3, stride=2, padding=1), nn.ReLU()]
        for _ in range(stages - 1):
            layers += [
                nn.Conv2d(channels, channels, kernel_size=3, stride=2, padding=1, groups=channels),
                nn.Conv2d(channels, channels, kernel_size=1),
                nn.ReLU(),
            ]
        self.conv = nn.Sequential(*layers)
        freq = cfg["features"]
        for _ in range(stages):
            freq = (freq - 1) // 2 + 1
        self.out = nn.Linear(channels * freq, cfg["d_model"])

    def forward(self, x, lengths, masked):
        """x [B, T, F] -> [B, T', d_model]. With masks, steps past each stage's length are zeroed
        before every layer and after the last one (NeMo's MaskedConvSequential)."""
        x = x.unsqueeze(1)
        for layer in self.conv:
            if masked:
                x = x * time_mask(x.shape[2], lengths)[:, None, :, None]
            x = layer(x)
            if isinstance(layer, nn.Conv2d) and layer.stride[0] > 1:
                lengths = torch.div(lengths + 2 * layer.padding[0] - layer.kernel_size[0], layer.stride[0],
                                    rounding_mode="floor") + 1
        if masked:
            x = x * time_mask(x.shape[2], lengths)[:, None, :, None]
        batch, channels, steps, freq = x.shape
        return self.out(x.transpose(1, 2).reshape(batch, steps, channels * freq)), lengths


def relative_position_table(steps, d_model, dtype):
    """Sinusoids for the relative positions steps-1, ..., 0, ..., -(steps-1): [1, 2*steps-1, d]."""
    positions = torch.arange(steps - 1, -steps, -1, dtype=torch.float64)[:, None]
    rates = torch.exp(torch.arange(0, d_model, 2, dtype=torch.float64) * -(math.log(10000.0) / d_model))
    table = torch.zeros(positions.shape[0], d_model, dtype=torch.float64)
    table[:, 0::2] = torch.sin(positions * rates)
    table[:, 1::2] = torch.cos(positions * rates)
    return table.unsqueeze(0).to(dtype)


def rel_shift(scores):
    batch, heads, queries, positions = scores.shape
    scores = F.pad(scores, pad=(1, 0))
    scores = scores.view(batch, heads, -1, queries)
    return scores[:, :, 1:].view(batch, heads, queries, positions)


class RelPositionMultiHeadAttention(nn.Module):
    def __init__(self, d_model, heads, use_bias):
        super().__init__()
        self.heads = heads
        self.d_k = d_model // heads
        self.linear_q = nn.Linear(d_model, d_model, bias=use_bias)
        self.linear_k = nn.Linear(d_model, d_model, bias=use_bias)
        self.linear_v = nn.Linear(d_model, d_model, bias=use_bias)
        self.linear_out = nn.Linear(d_model, d_model, bias=use_bias)
        self.linear_pos = nn.Linear(d_model, d_model, bias=False)
        self.pos_bias_u = nn.Parameter(torch.zeros(heads, self.d_k))
        self.pos_bias_v = nn.Parameter(torch.zeros(heads, self.d_k))

    def forward(self, x, pos_emb, att_mask):
        batch, steps, d_model = x.shape
        q = self.linear_q(x).view(batch, steps, self.heads, self.d_k)
        k = self.linear_k(x).view(batch, steps, self.heads, self.d_k).transpose(1, 2)
        v = self.linear_v(x).view(batch, steps, self.heads, self.d_k).transpose(1, 2)
        p = self.linear_pos(pos_emb).view(1, -1, self.heads, self.d_k).transpose(1, 2)
        q_u = (q + self.pos_bias_u).transpose(1, 2)
        q_v = (q + self.pos_bias_v).transpose(1, 2)
        matrix_ac = torch.matmul(q_u, k.transpose(-2, -1))
        matrix_bd = rel_shift(torch.matmul(q_v, p.transpose(-2, -1)))[:, :, :, :steps]
        scores = (matrix_ac + matrix_bd) / math.sqrt(self.d_k)
        if att_mask is not None:
            scores = scores.masked_fill(att_mask.unsqueeze(1), -10000.0)
        attention = torch.softmax(scores, dim=-1)
        if att_mask is not None:
            attention = attention.masked_fill(att_mask.unsqueeze(1), 0.0)
        context = torch.matmul(attention, v).transpose(1, 2).reshape(batch, steps, d_model)
        return self.linear_out(context)


class ConformerFeedForward(nn.Module):
    def __init__(self, d_model, expansion, use_bias):
        super().__init__()
        self.linear1 = nn.Linear(d_model, d_model * expansion, bias=use_bias)
        self.linear2 = nn.Linear(d_model * expansion, d_model, bias=use_bias)

    def forward(self, x):
        return self.linear2(F.silu(self.linear1(x)))


class ConformerConvolution(nn.Module):
    def __init__(self, d_model, kernel, use_bias):
        super().__init__()
        self.pointwise_conv1 = nn.Conv1d(d_model, 2 * d_model, kernel_size=1, bias=use_bias)
        self.depthwise_conv = nn.Conv1d(d_model, d_model, kernel_size=kernel, padding=(kernel - 1) // 2,
                                        groups=d_model, bias=use_bias)
        self.batch_norm = nn.BatchNorm1d(d_model)
        self.pointwise_conv2 = nn.Conv1d(d_model, d_model, kernel_size=1, bias=use_bias)

    def forward(self, x, pad_mask):
        x = self.pointwise_conv1(x.transpose(1, 2))
        x = F.glu(x, dim=1)
        if pad_mask is not None:
            x = x.masked_fill(pad_mask.unsqueeze(1), 0.0)
        x = self.depthwise_conv(x)
        x = self.batch_norm(x)
        x = F.silu(x)
        x = self.pointwise_conv2(x)
        return x.transpose(1, 2)


class ConformerLayer(nn.Module):
    def __init__(self, cfg, use_bias):
        super().__init__()
        d = cfg["d_model"]
        self.norm_feed_forward1 = nn.LayerNorm(d)
        self.feed_forward1 = ConformerFeedForward(d, cfg["ff_expansion_factor"], use_bias)
        self.norm_conv = nn.LayerNorm(d)
        self.conv = ConformerConvolution(d, cfg["conv_kernel_size"], use_bias)
        self.norm_self_att = nn.LayerNorm(d)
        self.self_attn = RelPositionMultiHeadAttention(d, cfg["n_heads"], use_bias)
        self.norm_feed_forward2 = nn.LayerNorm(d)
        self.feed_forward2 = ConformerFeedForward(d, cfg["ff_expansion_factor"], use_bias)
        self.norm_out = nn.LayerNorm(d)

    def forward(self, x, pos_emb, att_mask, pad_mask):
        residual = x
        residual = residual + 0.5 * self.feed_forward1(self.norm_feed_forward1(residual))
        residual = residual + self.self_attn(self.norm_self_att(residual), pos_emb, att_mask)
        residual = residual + self.conv(self.norm_conv(residual), pad_mask)
        residual = residual + 0.5 * self.feed_forward2(self.norm_feed_forward2(residual))
        return self.norm_out(residual)


class ConformerEncoder(nn.Module):
    def __init__(self, cfg, use_bias, xscaling):
        super().__init__()
        self.d_model = cfg["d_model"]
        self.xscaling = xscaling
        self.pre_encode = ConvSubsampling(cfg)
        self.layers = nn.ModuleList(ConformerLayer(cfg, use_bias) for _ in range(cfg["n_layers"]))

    def forward(self, features, lengths, masked=True, stages=None):
        """features [B, mels, T] -> encoded [B, T', d_model], encoded lengths [B]."""
        x, lengths = self.pre_encode(features.transpose(1, 2), lengths, masked)
        if stages is not None:
            stages["subsampled"] = x
        if self.xscaling:
            x = x * math.sqrt(self.d_model)
        steps = x.shape[1]
        pos_emb = relative_position_table(steps, self.d_model, x.dtype)
        att_mask = pad_mask = None
        if masked:
            valid = time_mask(steps, lengths)
            pad_mask = ~valid
            att_mask = ~(valid[:, None, :] & valid[:, :, None])
        for index, layer in enumerate(self.layers):
            x = layer(x, pos_emb, att_mask, pad_mask)
            if stages is not None:
                stages[f"layer.{index}"] = x
        return x, lengths


# ----------------------------------------------------------------------------------------------
# Prediction network, joint network, greedy TDT decoding
# ----------------------------------------------------------------------------------------------

class PredictionRnn(nn.Module):
    def __init__(self, hidden, layers):
        super().__init__()
        self.lstm = nn.LSTM(hidden, hidden, num_layers=layers)


class RnntDecoder(nn.Module):
    def __init__(self, cfg):
        super().__init__()
        blank = cfg["vocabulary_size"]
        self.hidden = cfg["pred_hidden"]
        self.prediction = nn.ModuleDict({
            "embed": nn.Embedding(blank + 1, self.hidden, padding_idx=blank),
            "dec_rnn": PredictionRnn(self.hidden, cfg["pred_rnn_layers"]),
        })

    def predict(self, token, state, dtype):
        """token None is the start symbol (a zero input). Returns the output [hidden] and the state."""
        if token is None:
            step_input = torch.zeros(1, 1, self.hidden, dtype=dtype)
        else:
            step_input = self.prediction["embed"](torch.tensor([[token]]))
        output, state = self.prediction["dec_rnn"].lstm(step_input, state)
        return output[0, 0], state


class TdtJoint(nn.Module):
    def __init__(self, cfg):
        super().__init__()
        hidden = cfg["joint_hidden"]
        outputs = cfg["vocabulary_size"] + 1 + len(cfg["durations"])
        self.enc = nn.Linear(cfg["d_model"], hidden)
        self.pred = nn.Linear(cfg["pred_hidden"], hidden)
        self.joint_net = nn.Sequential(nn.ReLU(), nn.Dropout(0.2), nn.Linear(hidden, outputs))

    def forward(self, projected_encoder_frame, projected_prediction):
        return self.joint_net(projected_encoder_frame + projected_prediction)


class ParakeetTdt(nn.Module):
    def __init__(self, cfg, use_bias=None, xscaling=None):
        super().__init__()
        self.cfg = cfg
        self.preprocessor = Preprocessor(cfg)
        self.encoder = ConformerEncoder(cfg, cfg["use_bias"] if use_bias is None else use_bias,
                                        cfg["xscaling"] if xscaling is None else xscaling)
        self.decoder = RnntDecoder(cfg)
        self.joint = TdtJoint(cfg)

    def greedy_tdt(self, encoded):
        """NeMo's label-looping rule for one utterance. encoded [T, d_model]."""
        blank = self.cfg["vocabulary_size"]
        durations = self.cfg["durations"]
        max_symbols = self.cfg["max_symbols_per_step"]
        dtype = encoded.dtype
        projected_frames = self.joint.enc(encoded)
        output, state = self.decoder.predict(None, None, dtype)
        projected_prediction = self.joint.pred(output)
        tokens, steps, margins = [], [], []
        frame, emitted_here = 0, 0
        while frame < encoded.shape[0]:
            logits = self.joint(projected_frames[frame], projected_prediction)
            steps.append(logits)
            token_logits = logits[:blank + 1]
            duration_logits = logits[blank + 1:]
            token = int(torch.argmax(token_logits))
            duration = durations[int(torch.argmax(duration_logits))]
            margins.append(min(top_margin(token_logits), top_margin(duration_logits)))
            if token == blank:
                frame += max(duration, 1)
                emitted_here = 0
                continue
            confidence = float(torch.softmax(token_logits, dim=0)[token])
            tokens.append({"id": token, "frame": frame, "duration": duration, "confidence": confidence})
            output, state = self.decoder.predict(token, state, dtype)
            projected_prediction = self.joint.pred(output)
            emitted_here += 1
            if duration > 0:
                frame += duration
                emitted_here = 0
            elif emitted_here >= max_symbols:
                frame += 1
                emitted_here = 0
        return tokens, torch.stack(steps), min(margins) if margins else math.inf


def top_margin(values):
    top = torch.topk(values, 2).values
    return float(top[0] - top[1])


def detokenise(pieces, tokens):
    return "".join(pieces[t["id"]] for t in tokens).replace("▁", " ").strip()


# ----------------------------------------------------------------------------------------------
# Weights
# ----------------------------------------------------------------------------------------------

def randomise(model, spread):
    """Default PyTorch initialisation, then non-trivial norms, statistics and position biases so
    that every parameter shows in the outputs. `spread` scales those perturbations."""
    with torch.no_grad():
        for module in model.modules():
            if isinstance(module, (nn.LayerNorm, nn.BatchNorm1d)):
                module.weight.copy_(1.0 + spread * torch.randn_like(module.weight))
                module.bias.copy_(spread * torch.randn_like(module.bias))
            if isinstance(module, nn.BatchNorm1d):
                module.running_mean.copy_(spread * torch.randn_like(module.running_mean))
                module.running_var.copy_(torch.empty_like(module.running_var).uniform_(0.5, 1.5))
            if isinstance(module, RelPositionMultiHeadAttention):
                module.pos_bias_u.copy_(spread * torch.randn_like(module.pos_bias_u))
                module.pos_bias_v.copy_(spread * torch.randn_like(module.pos_bias_v))


def strengthen_tiny(model):
    """With only 8 channels the subsampling stack of default-initialised weights flattens the
    recording to nearly a constant, and the joint network then ignores the encoder. Larger
    weights keep the frames distinct; a blank bias makes blanks appear among the tokens."""
    with torch.no_grad():
        for module in model.encoder.pre_encode.modules():
            if isinstance(module, (nn.Conv2d, nn.Linear)):
                module.weight.mul_(2.0)
        model.joint.enc.weight.mul_(3.0)
        model.joint.joint_net[2].weight.mul_(3.0)
        model.joint.joint_net[2].bias[model.cfg["vocabulary_size"]] += 1.0


def checkpoint_tensors(model, dtype="float32"):
    """The state dict under NeMo's names, float32 or bfloat16, without BatchNorm's batch counters."""
    tensors = []
    for name, value in model.state_dict().items():
        if name.endswith("num_batches_tracked"):
            continue
        if dtype == "bfloat16":
            bits = value.detach().to(torch.bfloat16).contiguous().view(torch.int16).numpy().view(np.uint16)
            tensors.append((name, bits))
        else:
            tensors.append((name, value.detach().to(torch.float32).contiguous().numpy()))
    return tensors


# ----------------------------------------------------------------------------------------------
# The tiny fixture
# ----------------------------------------------------------------------------------------------

def test_recording(sample_rate, count, seed=7):
    """1.6 s that look a little like speech: a gliding voiced sound with harmonics, a fricative
    noise burst, a pause with faint noise and a second vowel. 16-bit integers."""
    rng = np.random.RandomState(seed)
    t = np.arange(count) / sample_rate
    f0 = 140.0 + 40.0 * np.sin(2 * np.pi * 1.3 * t)
    phase = 2 * np.pi * np.cumsum(f0) / sample_rate
    voiced = sum((0.6 / h) * np.sin(h * phase + 0.3 * h) for h in range(1, 12))
    envelope = np.clip(np.sin(np.pi * t / 0.7), 0.0, None) * (t < 0.7)
    envelope += np.clip(np.sin(np.pi * (t - 1.0) / 0.6), 0.0, None) * (t >= 1.0)
    burst = rng.randn(count) * 0.25 * ((t > 0.72) & (t < 0.86))
    floor = rng.randn(count) * 0.003
    signal = 0.5 * voiced * envelope + burst + floor
    return np.clip(np.round(signal * 32767.0 * 0.8), -32768, 32767).astype(np.int16)


def run_case(model, audio, count):
    """Every stage for the first `count` samples, masked as NeMo runs it."""
    pre = model.preprocessor.featurizer
    x = audio[None, :count]
    lengths = torch.tensor([count])
    features, valid = pre(x, lengths)
    stages = {}
    encoded, encoded_lengths = model.encoder(features, valid, masked=True, stages=stages)
    unmasked, _ = model.encoder(features, valid, masked=False)
    n_enc = int(encoded_lengths[0])
    n_valid = int(valid[0])
    tokens, joint_steps, margin = model.greedy_tdt(encoded[0, :n_enc])
    result = {
        "features": features[0, :, :n_valid].transpose(0, 1),
        "subsampled": stages["subsampled"][0, :n_enc],
        "joint": joint_steps,
    }
    for index in range(len(model.encoder.layers)):
        result[f"layer.{index}"] = stages[f"layer.{index}"][0, :n_enc]
    mask_effect = float((unmasked[0, :n_enc] - encoded[0, :n_enc]).abs().max())
    info = {
        "samples": count,
        "mel_frames": int(features.shape[2]),
        "valid_frames": n_valid,
        "encoder_frames": int(encoded.shape[1]),
        "encoded_frames": n_enc,
    }
    return result, info, tokens, margin, mask_effect


def build_tiny(folder):
    cfg = TINY
    folder = Path(folder)
    model_folder = folder / "tiny-model"
    model_folder.mkdir(parents=True, exist_ok=True)
    samples = test_recording(cfg["sample_rate"], max(CASE_LENGTHS))
    audio = torch.tensor(samples.astype(np.float64) / 32768.0)

    # Random weights whose decoding is a useful test: tokens with and without a zero duration,
    # blanks, and no argmax decision closer than 1e-3 (so float32 rounding cannot flip one).
    for seed in range(1, 500):
        torch.manual_seed(seed)
        model = ParakeetTdt(cfg)
        randomise(model, 0.1)
        strengthen_tiny(model)
        model.eval()
        reference = model.double()
        with torch.no_grad():
            cases = [run_case(reference, audio, count) for count in CASE_LENGTHS]
        all_tokens = [t for case in cases for t in case[2]]
        durations = {t["duration"] for t in all_tokens}
        steps = sum(case[0]["joint"].shape[0] for case in cases)
        zero_durations = sum(t["duration"] == 0 for t in all_tokens)
        if (min(case[3] for case in cases) > 1e-3
                and all(len({t["id"] for t in case[2]}) >= 4 for case in cases)
                and 0 < zero_durations <= len(all_tokens) // 2 and max(durations) > 1
                and steps > len(all_tokens)):
            break
    else:
        sys.exit("no seed gave a usable tiny model")
    print(f"tiny model: seed {seed}")

    weights = checkpoint_tensors(model.float())
    write_safetensors(model_folder / "model.safetensors", weights)
    write_json(model_folder / "config.json", manifest(cfg))
    write_json(model_folder / "parakeet_vocab.json", {str(i): piece for i, piece in enumerate(TINY_PIECES)})
    write_wav16(folder / "speech.wav", samples, cfg["sample_rate"])

    expected_tensors = []
    expected_cases = []
    for count, (stages, info, tokens, margin, mask_effect) in zip(CASE_LENGTHS, cases):
        name = f"s{count}"
        for stage, value in stages.items():
            expected_tensors.append((f"{name}.{stage}", value.to(torch.float32).numpy()))
        expected_cases.append(dict(info, name=name, tokens=tokens, text=detokenise(TINY_PIECES, tokens)))
        print(f"{name}: {info}, {len(tokens)} tokens, decision margin {margin:.4f}, "
              f"masks change the encoder output by up to {mask_effect:.4f}")

    # The same weights read with other checkpoint properties: no biases in the encoder's linear
    # and convolution layers, no input scaling.
    variant = ParakeetTdt(cfg, use_bias=False, xscaling=False)
    variant.load_state_dict(model.state_dict(), strict=False)
    variant = variant.double().eval()
    with torch.no_grad():
        count = max(CASE_LENGTHS)
        features, valid = variant.preprocessor.featurizer(audio[None, :count], torch.tensor([count]))
        encoded, lengths = variant.encoder(features, valid)
    expected_tensors.append(("variant.encoded", encoded[0, :int(lengths[0])].to(torch.float32).numpy()))

    write_nemo(model_folder, folder / "tiny.nemo")

    write_safetensors(folder / "expected.safetensors", expected_tensors)
    write_json(folder / "expected.json", {
        "frame_seconds": cfg["hop_length"] * cfg["subsampling_factor"] / cfg["sample_rate"],
        "cases": expected_cases,
        "variant": {"samples": max(CASE_LENGTHS), "use_bias": False, "xscaling": False},
    })


# ----------------------------------------------------------------------------------------------
# The full-size random model
# ----------------------------------------------------------------------------------------------

def build_full(folder, dtype="float32"):
    cfg = dict(FULL_SIZE, weight_dtype=dtype)
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    torch.manual_seed(1)
    with torch.no_grad():
        model = ParakeetTdt(cfg)
        randomise(model, 0.1)
    write_safetensors(folder / "model.safetensors", checkpoint_tensors(model, dtype))
    write_json(folder / "config.json", manifest(cfg))
    pieces = {"0": "<unk>"}
    for index in range(1, cfg["vocabulary_size"]):
        pieces[str(index)] = ("▁" if index % 3 == 0 else "") + f"w{index}"
    write_json(folder / "parakeet_vocab.json", pieces)
    print(f"full-size model with random weights written to {folder}")


# ----------------------------------------------------------------------------------------------
# A .nemo archive, saved the way NeMo saves one
# ----------------------------------------------------------------------------------------------

# NeMo names the tokenizer files it packs after a random identifier; a fixed one keeps the
# archive reproducible.
TOKENIZER_PREFIX = "5d1c9a7e03b44f2a8e6b7c9d0f1a2b3c_"


def read_safetensors(path):
    data = Path(path).read_bytes()
    (length,) = struct.unpack("<Q", data[:8])
    header = json.loads(data[8:8 + length])
    tensors = {}
    for name, entry in header.items():
        if name == "__metadata__":
            continue
        begin, end = entry["data_offsets"]
        dtype = {"F32": np.float32, "F16": np.float16}[entry["dtype"]]
        raw = data[8 + length + begin:8 + length + end]
        tensors[name] = np.frombuffer(raw, dtype=dtype).reshape(entry["shape"]).astype(np.float32)
    return tensors


def config_from_manifest(manifest_value):
    pre, enc = manifest_value["preprocessor"], manifest_value["encoder"]
    return dict(
        model_name=manifest_value["model_name"],
        **{key: pre[key] for key in ("sample_rate", "n_fft", "window_size", "hop_length", "preemphasis",
                                     "features", "log_zero_guard")},
        **{key: enc[key] for key in ("d_model", "n_layers", "n_heads", "ff_expansion_factor", "conv_kernel_size",
                                     "subsampling_factor", "subsampling_conv_channels", "xscaling", "use_bias")},
        pred_hidden=manifest_value["prediction"]["pred_hidden"],
        pred_rnn_layers=manifest_value["prediction"]["pred_rnn_layers"],
        joint_hidden=manifest_value["joint"]["joint_hidden"],
        vocabulary_size=manifest_value["vocabulary_size"],
        durations=manifest_value["durations"],
        max_symbols_per_step=manifest_value["max_symbols_per_step"],
    )


def nemo_model_config(cfg, pieces):
    """model_config.yaml as NeMo writes it for a FastConformer TDT model (the architecture's keys
    and the usual training keys around them; the pre-emphasis and log guard keep NeMo's defaults)."""
    durations = list(cfg["durations"])
    tokenizer = {
        "dir": None,
        "type": "bpe",
        "model_path": f"nemo:{TOKENIZER_PREFIX}tokenizer.model",
        "vocab_path": f"nemo:{TOKENIZER_PREFIX}vocab.txt",
        "spe_tokenizer_vocab": f"nemo:{TOKENIZER_PREFIX}tokenizer.vocab",
    }
    return {
        "sample_rate": cfg["sample_rate"],
        "log_prediction": True,
        "skip_nan_grad": False,
        "model_defaults": {
            "enc_hidden": cfg["d_model"],
            "pred_hidden": cfg["pred_hidden"],
            "joint_hidden": cfg["joint_hidden"],
            "tdt_durations": list(durations),
            "num_tdt_durations": len(durations),
        },
        "tokenizer": tokenizer,
        "preprocessor": {
            "_target_": "nemo.collections.asr.modules.AudioToMelSpectrogramPreprocessor",
            "sample_rate": cfg["sample_rate"],
            "normalize": "per_feature",
            "window_size": cfg["window_size"] / cfg["sample_rate"],
            "window_stride": cfg["hop_length"] / cfg["sample_rate"],
            "window": "hann",
            "features": cfg["features"],
            "n_fft": cfg["n_fft"],
            "log": True,
            "frame_splicing": 1,
            "dither": 1.0e-05,
            "pad_to": 0,
            "pad_value": 0.0,
        },
        "spec_augment": {
            "_target_": "nemo.collections.asr.modules.SpectrogramAugmentation",
            "freq_masks": 2,
            "time_masks": 10,
            "freq_width": 27,
            "time_width": 0.05,
        },
        "encoder": {
            "_target_": "nemo.collections.asr.modules.ConformerEncoder",
            "feat_in": cfg["features"],
            "feat_out": -1,
            "n_layers": cfg["n_layers"],
            "d_model": cfg["d_model"],
            "use_bias": cfg["use_bias"],
            "subsampling": "dw_striding",
            "subsampling_factor": cfg["subsampling_factor"],
            "subsampling_conv_channels": cfg["subsampling_conv_channels"],
            "causal_downsampling": False,
            "ff_expansion_factor": cfg["ff_expansion_factor"],
            "self_attention_model": "rel_pos",
            "n_heads": cfg["n_heads"],
            "att_context_size": [-1, -1],
            "att_context_style": "regular",
            "xscaling": cfg["xscaling"],
            "untie_biases": True,
            "pos_emb_max_len": 5000,
            "conv_kernel_size": cfg["conv_kernel_size"],
            "conv_norm_type": "batch_norm",
            "conv_context_size": None,
            "dropout": 0.1,
            "dropout_pre_encoder": 0.1,
            "dropout_emb": 0.0,
            "dropout_att": 0.1,
            "stochastic_depth_drop_prob": 0.0,
            "stochastic_depth_mode": "linear",
            "stochastic_depth_start_layer": 1,
        },
        "decoder": {
            "_target_": "nemo.collections.asr.modules.RNNTDecoder",
            "normalization_mode": None,
            "random_state_sampling": False,
            "blank_as_pad": True,
            "prednet": {
                "pred_hidden": cfg["pred_hidden"],
                "pred_rnn_layers": cfg["pred_rnn_layers"],
                "t_max": None,
                "dropout": 0.2,
            },
            "vocab_size": cfg["vocabulary_size"],
        },
        "joint": {
            "_target_": "nemo.collections.asr.modules.RNNTJoint",
            "log_softmax": None,
            "preserve_memory": False,
            "fuse_loss_wer": True,
            "fused_batch_size": 4,
            "jointnet": {
                "joint_hidden": cfg["joint_hidden"],
                "activation": "relu",
                "dropout": 0.2,
                "encoder_hidden": cfg["d_model"],
                "pred_hidden": cfg["pred_hidden"],
            },
            "num_classes": cfg["vocabulary_size"],
            "vocabulary": list(pieces),
            "num_extra_outputs": len(durations),
        },
        "decoding": {
            "strategy": "greedy_batch",
            "model_type": "tdt",
            "durations": list(durations),
            "greedy": {"max_symbols": cfg["max_symbols_per_step"]},
        },
        "loss": {
            "loss_name": "tdt",
            "tdt_kwargs": {"fastemit_lambda": 0.0, "clamp": -1.0, "durations": list(durations), "sigma": 0.02,
                           "omega": 0.1},
        },
        "target": "nemo.collections.asr.models.rnnt_bpe_models.EncDecRNNTBPEModel",
    }


def protobuf_varint(value):
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def sentencepiece_model(pieces):
    """A SentencePiece ModelProto holding only the pieces (field 1: text, score, type)."""
    out = bytearray()
    for index, piece in enumerate(pieces):
        text = piece.encode("utf-8")
        body = b"\x0a" + protobuf_varint(len(text)) + text
        body += b"\x15" + struct.pack("<f", 0.0 if index == 0 else -float(index))
        body += b"\x18" + protobuf_varint(2 if index == 0 else 1)  # UNKNOWN, NORMAL
        out += b"\x0a" + protobuf_varint(len(body)) + body
    return bytes(out)


def tokenizer_files(pieces):
    """The three files NeMo packs for a SentencePiece tokenizer: the model, its vocabulary with
    scores, and the word-piece style vocab.txt (word starts bare, continuations with ##)."""
    vocab = "".join(f"{piece}\t{0.0 if index == 0 else -float(index)}\n" for index, piece in enumerate(pieces))
    word_pieces = []
    for piece in pieces:
        if piece.startswith("<") and piece.endswith(">"):
            word_pieces.append(piece)
        elif piece.startswith("▁"):
            word_pieces.append(piece[1:])
        else:
            word_pieces.append("##" + piece)
    return {
        f"{TOKENIZER_PREFIX}tokenizer.model": sentencepiece_model(pieces),
        f"{TOKENIZER_PREFIX}tokenizer.vocab": vocab.encode("utf-8"),
        f"{TOKENIZER_PREFIX}vocab.txt": ("\n".join(word_pieces) + "\n").encode("utf-8"),
    }


def write_nemo(model_folder, nemo_path, compress=False):
    """The model folder's weights in a module of the reference network, saved the way NeMo saves
    a model: torch.save(model.state_dict()) as model_weights.ckpt, model_config.yaml and the
    tokenizer files in a folder tarred with the arcname "."."""
    model_folder = Path(model_folder)
    manifest_value = json.loads((model_folder / "config.json").read_text(encoding="utf-8"))
    cfg = config_from_manifest(manifest_value)
    vocabulary = json.loads((model_folder / "parakeet_vocab.json").read_text(encoding="utf-8"))
    pieces = [vocabulary[str(index)] for index in range(cfg["vocabulary_size"])]

    model = ParakeetTdt(cfg)
    weights = read_safetensors(model_folder / "model.safetensors")
    state = model.state_dict()
    for name in state:
        if name.endswith("num_batches_tracked"):
            continue
        state[name].copy_(torch.from_numpy(weights.pop(name)))
    if weights:
        sys.exit(f"tensors the reference network does not have: {sorted(weights)}")

    with tempfile.TemporaryDirectory() as staging:
        staging = Path(staging)
        torch.save(model.state_dict(), staging / "model_weights.ckpt")
        del model, state
        config_text = yaml.safe_dump(nemo_model_config(cfg, pieces), sort_keys=False, allow_unicode=True)
        (staging / "model_config.yaml").write_text(config_text, encoding="utf-8")
        for name, content in tokenizer_files(pieces).items():
            (staging / name).write_bytes(content)

        def normalise(info):
            info.mtime = 0
            info.uid = info.gid = 0
            info.uname = info.gname = ""
            return info

        with tarfile.open(nemo_path, "w:gz" if compress else "w:") as tar:
            tar.add(staging, arcname=".", filter=normalise)
    print(f"{nemo_path}: {Path(nemo_path).stat().st_size} bytes")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("kind", choices=("tiny", "full", "nemo"))
    parser.add_argument("folder")
    parser.add_argument("output", nargs="?", help="the .nemo file to write (nemo only)")
    parser.add_argument("--gzip", action="store_true", help="compress the .nemo archive (nemo only)")
    parser.add_argument("--dtype", choices=("float32", "bfloat16"), default="float32",
                        help="weight type of the full-size model (full only)")
    arguments = parser.parse_args()
    torch.set_grad_enabled(False)
    if arguments.kind == "tiny":
        build_tiny(arguments.folder)
    elif arguments.kind == "full":
        build_full(arguments.folder, arguments.dtype)
    else:
        if not arguments.output:
            parser.error("nemo needs the output file")
        write_nemo(arguments.folder, arguments.output, compress=arguments.gzip)


if __name__ == "__main__":
    main()
