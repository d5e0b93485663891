#include "platform/windows/audio_wasapi.h"

#include "platform/windows/wide_text.h"
#include "platform/windows/win32_handles.h"

#include <atomic>
#include <audioclient.h>
#include <cstring>
#include <ks.h>
#include <ksmedia.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <thread>

namespace voxlet::platform {

namespace {

constexpr const char* no_device = "The audio device is not available.";
constexpr const char* disconnected = "The audio device was disconnected.";
// How much audio the engine holds for a stream: short enough for a live level meter, long
// enough that a busy machine drops nothing.
constexpr REFERENCE_TIME buffer_duration = REFERENCE_TIME{200} * 10000; // 200 ms in 100 ns units
// PKEY_Device_FriendlyName, whose definition mingw's import libraries do not carry.
constexpr PROPERTYKEY friendly_name_key = {
    {0xa45c254e, 0xdf1c, 0x4efd, {0x80, 0x20, 0x67, 0xd1, 0x46, 0xa8, 0x50, 0xe0}}, 14};

// COM for the calling thread: a multithreaded apartment, or whatever the thread already has.
class ComScope {
public:
    ComScope() : m_result(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComScope() {
        if (SUCCEEDED(m_result)) {
            CoUninitialize();
        }
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;

private:
    HRESULT m_result;
};

ComPtr<IMMDeviceEnumerator> enumerator() {
    IMMDeviceEnumerator* raw = nullptr;
    if (FAILED(CoCreateInstance(__uuidof(MMDeviceEnumerator), nullptr, CLSCTX_ALL,
                                __uuidof(IMMDeviceEnumerator), reinterpret_cast<void**>(&raw)))) {
        return nullptr;
    }
    return ComPtr<IMMDeviceEnumerator>(raw);
}

std::optional<AudioDevice> describe(IMMDevice* device) {
    wchar_t* raw_id = nullptr;
    if (FAILED(device->GetId(&raw_id))) {
        return std::nullopt;
    }
    const CoTaskText id(raw_id);
    IPropertyStore* raw_store = nullptr;
    if (FAILED(device->OpenPropertyStore(STGM_READ, &raw_store))) {
        return std::nullopt;
    }
    const ComPtr<IPropertyStore> store(raw_store);
    PROPVARIANT name;
    PropVariantInit(&name);
    std::optional<AudioDevice> described;
    if (SUCCEEDED(store->GetValue(friendly_name_key, &name)) && name.vt == VT_LPWSTR &&
        name.pwszVal != nullptr) {
        auto id_text = to_utf8(id.get());
        auto name_text = to_utf8(name.pwszVal);
        if (id_text && name_text) {
            described = AudioDevice{std::move(*id_text), std::move(*name_text)};
        }
    }
    PropVariantClear(&name);
    return described;
}

ComPtr<IMMDevice> device_by_id(const AudioDevice& wanted) {
    auto devices = enumerator();
    const auto id = to_wide(wanted.id);
    if (!devices || !id) {
        return nullptr;
    }
    IMMDevice* raw = nullptr;
    if (FAILED(devices->GetDevice(id->c_str(), &raw))) {
        return nullptr;
    }
    return ComPtr<IMMDevice>(raw);
}

std::optional<AudioDevice> default_device(EDataFlow flow) {
    const ComScope com;
    auto devices = enumerator();
    if (!devices) {
        return std::nullopt;
    }
    IMMDevice* raw = nullptr;
    if (FAILED(devices->GetDefaultAudioEndpoint(flow, eConsole, &raw))) {
        return std::nullopt;
    }
    const ComPtr<IMMDevice> device(raw);
    return describe(device.get());
}

ComPtr<IAudioClient> activate(IMMDevice* device) {
    IAudioClient* raw = nullptr;
    if (FAILED(device->Activate(__uuidof(IAudioClient), CLSCTX_ALL, nullptr,
                                reinterpret_cast<void**>(&raw)))) {
        return nullptr;
    }
    return ComPtr<IAudioClient>(raw);
}

SampleFormat format_of(const WAVEFORMATEX& format) {
    GUID subtype{};
    if (format.wFormatTag == WAVE_FORMAT_EXTENSIBLE && format.cbSize >= 22) {
        subtype = reinterpret_cast<const WAVEFORMATEXTENSIBLE&>(format).SubFormat;
    } else if (format.wFormatTag == WAVE_FORMAT_IEEE_FLOAT) {
        subtype = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    } else if (format.wFormatTag == WAVE_FORMAT_PCM) {
        subtype = KSDATAFORMAT_SUBTYPE_PCM;
    }
    if (subtype == KSDATAFORMAT_SUBTYPE_IEEE_FLOAT && format.wBitsPerSample == 32) {
        return SampleFormat::F32;
    }
    if (subtype == KSDATAFORMAT_SUBTYPE_PCM && format.wBitsPerSample == 16) {
        return SampleFormat::I16;
    }
    return SampleFormat::Other;
}

Result<StreamConfig> mix_config(const AudioDevice& wanted) {
    const ComScope com;
    auto device = device_by_id(wanted);
    auto client = device ? activate(device.get()) : nullptr;
    WAVEFORMATEX* raw = nullptr;
    if (!client || FAILED(client->GetMixFormat(&raw)) || raw == nullptr) {
        return fail(no_device);
    }
    const base::CHandle<WAVEFORMATEX, &CoTaskMemFree> format(raw);
    return StreamConfig{static_cast<std::uint32_t>(format->nSamplesPerSec),
                        static_cast<std::uint16_t>(format->nChannels), format_of(*format)};
}

// The stream's own format as the engine takes it; the engine converts from its mix format.
std::optional<WAVEFORMATEXTENSIBLE> wave_format(const StreamConfig& config) {
    WAVEFORMATEXTENSIBLE format{};
    WORD bits = 0;
    switch (config.format) {
    case SampleFormat::F32:
        bits = 32;
        format.SubFormat = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
        break;
    case SampleFormat::I16:
        bits = 16;
        format.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
        break;
    default:
        return std::nullopt;
    }
    if (config.channels == 0 || config.sample_rate == 0) {
        return std::nullopt;
    }
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = config.channels;
    format.Format.nSamplesPerSec = config.sample_rate;
    format.Format.wBitsPerSample = bits;
    format.Format.nBlockAlign = static_cast<WORD>(config.channels * bits / 8);
    format.Format.nAvgBytesPerSec = config.sample_rate * format.Format.nBlockAlign;
    format.Format.cbSize = sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX);
    format.Samples.wValidBitsPerSample = bits;
    format.dwChannelMask = 0;
    return format;
}

enum class Direction { Capture, Render };

// One running stream: its client, the engine's event and the thread that serves it.
class WasapiStream final : public AudioStream {
public:
    WasapiStream(Direction direction, ComPtr<IAudioClient> client, KernelHandle ready,
                 std::size_t frame_bytes, SampleFormat format, AudioDataCallback on_data,
                 AudioFillCallback on_fill, AudioErrorCallback on_error)
        : m_direction(direction), m_client(std::move(client)), m_ready(std::move(ready)),
          m_stop(CreateEventW(nullptr, TRUE, FALSE, nullptr)), m_frame_bytes(frame_bytes),
          m_format(format), m_on_data(std::move(on_data)), m_on_fill(std::move(on_fill)),
          m_on_error(std::move(on_error)) {}

    ~WasapiStream() override {
        SetEvent(m_stop.get());
        if (m_thread.joinable()) {
            m_thread.join();
        }
        m_client->Stop();
    }
    WasapiStream(const WasapiStream&) = delete;
    WasapiStream& operator=(const WasapiStream&) = delete;

    Status start() override {
        if (m_thread.joinable() || !m_stop) {
            return fail("The audio stream could not be started.");
        }
        if (m_direction == Direction::Render && !fill_before_start()) {
            return fail("The audio stream could not be started.");
        }
        if (FAILED(m_client->Start())) {
            return fail("The audio stream could not be started.");
        }
        m_thread = std::thread([this] { serve(); });
        return {};
    }

private:
    // A render stream starts with a full buffer, so the first period is not silence.
    bool fill_before_start() {
        const ComScope com;
        return render() != Outcome::Failed;
    }

    enum class Outcome { Going, Ended, Failed };

    void serve() {
        const ComScope com;
        const HANDLE events[] = {m_stop.get(), m_ready.get()};
        for (;;) {
            const DWORD woke = WaitForMultipleObjects(2, events, FALSE, INFINITE);
            if (woke != WAIT_OBJECT_0 + 1) {
                return; // stopped (or the wait itself failed)
            }
            const Outcome outcome = m_direction == Direction::Capture ? capture() : render();
            if (outcome == Outcome::Failed) {
                if (m_on_error) {
                    m_on_error(disconnected);
                }
                return;
            }
        }
    }

    template <typename Service> ComPtr<Service> service() {
        Service* raw = nullptr;
        if (FAILED(m_client->GetService(__uuidof(Service), reinterpret_cast<void**>(&raw)))) {
            return nullptr;
        }
        return ComPtr<Service>(raw);
    }

    Outcome capture() {
        if (!m_capture) {
            m_capture = service<IAudioCaptureClient>();
            if (!m_capture) {
                return Outcome::Failed;
            }
        }
        for (;;) {
            UINT32 frames = 0;
            if (FAILED(m_capture->GetNextPacketSize(&frames))) {
                return Outcome::Failed;
            }
            if (frames == 0) {
                return Outcome::Going;
            }
            BYTE* data = nullptr;
            DWORD flags = 0;
            if (FAILED(m_capture->GetBuffer(&data, &frames, &flags, nullptr, nullptr))) {
                return Outcome::Failed;
            }
            const std::size_t bytes = frames * m_frame_bytes;
            // A silent packet's data is not to be read; it stands for zeros.
            if ((flags & AUDCLNT_BUFFERFLAGS_SILENT) != 0) {
                m_silence.assign(bytes, std::byte{0});
                m_on_data(AudioBuffer{m_format, {m_silence.data(), bytes}});
            } else {
                m_on_data(AudioBuffer{m_format, {reinterpret_cast<const std::byte*>(data), bytes}});
            }
            if (FAILED(m_capture->ReleaseBuffer(frames))) {
                return Outcome::Failed;
            }
        }
    }

    Outcome render() {
        if (!m_render) {
            m_render = service<IAudioRenderClient>();
            if (!m_render) {
                return Outcome::Failed;
            }
        }
        UINT32 size = 0;
        UINT32 padding = 0;
        if (FAILED(m_client->GetBufferSize(&size)) ||
            FAILED(m_client->GetCurrentPadding(&padding))) {
            return Outcome::Failed;
        }
        const UINT32 frames = size - padding;
        if (frames == 0) {
            return Outcome::Going;
        }
        BYTE* data = nullptr;
        if (FAILED(m_render->GetBuffer(frames, &data))) {
            return Outcome::Failed;
        }
        const std::span<std::byte> out(reinterpret_cast<std::byte*>(data), frames * m_frame_bytes);
        DWORD flags = 0;
        if (m_filling && m_on_fill) {
            m_filling = m_on_fill(out);
        } else {
            flags = AUDCLNT_BUFFERFLAGS_SILENT; // after the end: silence until dropped
        }
        if (FAILED(m_render->ReleaseBuffer(frames, flags))) {
            return Outcome::Failed;
        }
        return m_filling ? Outcome::Going : Outcome::Ended;
    }

    Direction m_direction;
    ComPtr<IAudioClient> m_client;
    KernelHandle m_ready;
    KernelHandle m_stop;
    std::size_t m_frame_bytes;
    SampleFormat m_format;
    AudioDataCallback m_on_data;
    AudioFillCallback m_on_fill;
    AudioErrorCallback m_on_error;
    // Used by the serving thread only.
    ComPtr<IAudioCaptureClient> m_capture;
    ComPtr<IAudioRenderClient> m_render;
    std::vector<std::byte> m_silence;
    bool m_filling = true;
    std::thread m_thread;
};

Result<std::unique_ptr<AudioStream>>
open_stream(Direction direction, const AudioDevice& wanted, const StreamConfig& config,
            AudioDataCallback on_data, AudioFillCallback on_fill, AudioErrorCallback on_error) {
    const ComScope com;
    auto format = wave_format(config);
    if (!format) {
        return fail("The audio format is not supported.");
    }
    auto device = device_by_id(wanted);
    auto client = device ? activate(device.get()) : nullptr;
    if (!client) {
        return fail(no_device);
    }
    // The engine converts between the stream's format and its own, so any rate and channel count
    // of the two sample formats can be asked for.
    const DWORD flags = AUDCLNT_STREAMFLAGS_EVENTCALLBACK | AUDCLNT_STREAMFLAGS_AUTOCONVERTPCM |
                        AUDCLNT_STREAMFLAGS_SRC_DEFAULT_QUALITY;
    if (FAILED(client->Initialize(AUDCLNT_SHAREMODE_SHARED, flags, buffer_duration, 0,
                                  &format->Format, nullptr))) {
        return fail("The audio device refused the stream's format.");
    }
    KernelHandle ready(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    if (!ready || FAILED(client->SetEventHandle(ready.get()))) {
        return fail(no_device);
    }
    return std::unique_ptr<AudioStream>(std::make_unique<WasapiStream>(
        direction, std::move(client), std::move(ready), format->Format.nBlockAlign, config.format,
        std::move(on_data), std::move(on_fill), std::move(on_error)));
}

} // namespace

Result<std::vector<AudioDevice>> WasapiAudioSystem::input_devices() {
    const ComScope com;
    auto devices = enumerator();
    IMMDeviceCollection* raw = nullptr;
    if (!devices || FAILED(devices->EnumAudioEndpoints(eCapture, DEVICE_STATE_ACTIVE, &raw))) {
        return fail("Could not list the microphones.");
    }
    const ComPtr<IMMDeviceCollection> collection(raw);
    UINT count = 0;
    if (FAILED(collection->GetCount(&count))) {
        return fail("Could not list the microphones.");
    }
    std::vector<AudioDevice> found;
    for (UINT index = 0; index < count; ++index) {
        IMMDevice* raw_device = nullptr;
        if (FAILED(collection->Item(index, &raw_device))) {
            continue;
        }
        const ComPtr<IMMDevice> device(raw_device);
        if (auto described = describe(device.get())) {
            found.push_back(std::move(*described));
        }
    }
    return found;
}

std::optional<AudioDevice> WasapiAudioSystem::default_input_device() {
    return default_device(eCapture);
}

std::optional<AudioDevice> WasapiAudioSystem::default_output_device() {
    return default_device(eRender);
}

Result<StreamConfig> WasapiAudioSystem::default_input_config(const AudioDevice& device) {
    return mix_config(device);
}

Result<StreamConfig> WasapiAudioSystem::default_output_config(const AudioDevice& device) {
    return mix_config(device);
}

Result<std::unique_ptr<AudioStream>> WasapiAudioSystem::open_input(const AudioDevice& device,
                                                                   const StreamConfig& config,
                                                                   AudioDataCallback on_data,
                                                                   AudioErrorCallback on_error) {
    return open_stream(Direction::Capture, device, config, std::move(on_data), nullptr,
                       std::move(on_error));
}

Result<std::unique_ptr<AudioStream>> WasapiAudioSystem::open_output(const AudioDevice& device,
                                                                    const StreamConfig& config,
                                                                    AudioFillCallback on_fill,
                                                                    AudioErrorCallback on_error) {
    return open_stream(Direction::Render, device, config, nullptr, std::move(on_fill),
                       std::move(on_error));
}

} // namespace voxlet::platform
