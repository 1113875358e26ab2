-- The engine both session scripts run with: Ardour's Dummy backend (no sound card), 48 kHz,
-- 1024-sample cycles. make-session.lua and play-session.lua load it with dofile.

AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_sample_rate (48000)
AudioEngine:set_buffer_size (1024)
AudioEngine:start (false)
