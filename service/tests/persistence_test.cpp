#include "sign_in.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace voxlet::service::test {
namespace {

namespace fs = std::filesystem;

// A data folder shared by several runs of the service, removed at the end.
class DataFolder {
public:
    DataFolder() {
        char pattern[] = "/tmp/voxlet-service-data-XXXXXX";
        if (!::mkdtemp(pattern)) {
            throw std::runtime_error("Could not make a data folder.");
        }
        m_path = pattern;
    }
    ~DataFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;

    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

std::string read_text(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

HttpReply refresh(TestClient& client, const ServiceProcess& service, const std::string& client_id,
                  const std::string& refresh_token) {
    return client.post("/desktop/oauth/token", {{"grant_type", "refresh_token"},
                                                {"client_id", client_id},
                                                {"refresh_token", refresh_token},
                                                {"resource", service.base_url() + "/desktop"}});
}

// A signed-in client keeps working across restarts of the service, also on another port: its
// access token stays valid, its refresh token refreshes once (rotation holds across the restart),
// and a sign-out stays signed out. The file holds digests only and is its owner's alone.
TEST(ServicePersistence, SignInsSurviveRestarts) {
    DataFolder data;
    SignedIn signed_in;
    std::string rotated_away;
    {
        ServiceProcess service(data.path(), default_service_arguments);
        TestClient client(service);
        signed_in = sign_in(client, service);
        HttpReply refreshed =
            refresh(client, service, signed_in.client_id, signed_in.refresh_token);
        ASSERT_EQ(refreshed.status, 200u) << refreshed.body;
        rotated_away = signed_in.refresh_token;
        signed_in.refresh_token = refreshed.json()["refresh_token"];
        signed_in.access_token = refreshed.json()["access_token"];
    }

    const fs::path file = data.path() / "sign-ins.json";
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string saved = read_text(file);
    for (const std::string& secret :
         {signed_in.access_token, signed_in.refresh_token, rotated_away}) {
        EXPECT_EQ(saved.find(secret), std::string::npos) << "a token is stored in the clear";
    }

    {
        ServiceProcess service(data.path(), default_service_arguments);
        TestClient client(service);
        EXPECT_EQ(client.get("/desktop/quota", signed_in.access_token).status, 200u);
        EXPECT_EQ(refresh(client, service, signed_in.client_id, rotated_away).status, 400u);
        HttpReply refreshed =
            refresh(client, service, signed_in.client_id, signed_in.refresh_token);
        ASSERT_EQ(refreshed.status, 200u) << refreshed.body;
        signed_in.refresh_token = refreshed.json()["refresh_token"];
        signed_in.access_token = refreshed.json()["access_token"];
        EXPECT_EQ(client.get("/desktop/quota", signed_in.access_token).status, 200u);

        // A second computer signs in and out; the first stays connected.
        SignedIn other = sign_in(client, service);
        EXPECT_EQ(client
                      .post("/desktop/oauth/revoke",
                            {{"token", other.refresh_token}, {"client_id", other.client_id}})
                      .status,
                  200u);
    }

    {
        ServiceProcess service(data.path(), default_service_arguments);
        TestClient client(service);
        EXPECT_EQ(client.get("/desktop/quota", signed_in.access_token).status, 200u);
        EXPECT_EQ(client
                      .post("/desktop/oauth/revoke", {{"token", signed_in.refresh_token},
                                                      {"client_id", signed_in.client_id}})
                      .status,
                  200u);
    }

    ServiceProcess service(data.path(), default_service_arguments);
    TestClient client(service);
    EXPECT_EQ(client.get("/desktop/quota", signed_in.access_token).status, 401u);
    // A computer without a grant is not kept: it registers again when it signs in again.
    HttpReply refused = refresh(client, service, signed_in.client_id, signed_in.refresh_token);
    EXPECT_EQ(refused.status, 401u);
    EXPECT_EQ(refused.json()["error"], "invalid_client");
    nlohmann::json left = nlohmann::json::parse(read_text(file));
    EXPECT_TRUE(left["grants"].empty()) << left.dump();
    EXPECT_TRUE(left["clients"].empty()) << left.dump();
}

// Expiry is kept as wall-clock time: an access token that ran out while the service was stopped
// stays expired, and the refresh token still gets a new one.
TEST(ServicePersistence, ExpiryHoldsAcrossRestarts) {
    DataFolder data;
    SignedIn signed_in;
    std::chrono::steady_clock::time_point issued;
    {
        ServiceProcess service(data.path(), default_service_arguments);
        TestClient client(service);
        client.control(http::verb::post, "/control/switches",
                       {{"access_token_lifetime_seconds", 1}});
        signed_in = sign_in(client, service);
        issued = std::chrono::steady_clock::now();
    }
    std::this_thread::sleep_until(issued + 1500ms);
    ServiceProcess service(data.path(), default_service_arguments);
    TestClient client(service);
    EXPECT_EQ(client.get("/desktop/quota", signed_in.access_token).status, 401u);
    HttpReply refreshed = refresh(client, service, signed_in.client_id, signed_in.refresh_token);
    ASSERT_EQ(refreshed.status, 200u) << refreshed.body;
    EXPECT_EQ(
        client.get("/desktop/quota", refreshed.json()["access_token"].get<std::string>()).status,
        200u);
}

// A damaged file is kept aside unchanged, and the service starts without sign-ins.
TEST(ServicePersistence, DamagedFileIsKeptAside) {
    DataFolder data;
    const std::vector<std::string> damaged = {
        "{\"clients\": [",
        R"({"clients":[{"id":1}],"grants":[],"refresh_tokens":[],"access_tokens":[]})",
        "[]",
    };
    for (const std::string& content : damaged) {
        {
            std::ofstream file(data.path() / "sign-ins.json", std::ios::binary | std::ios::trunc);
            file << content;
        }
        ServiceProcess service(data.path(), default_service_arguments);
        EXPECT_EQ(read_text(data.path() / "sign-ins.json.unreadable"), content);
        TestClient client(service);
        SignedIn signed_in = sign_in(client, service);
        EXPECT_EQ(client.get("/desktop/quota", signed_in.access_token).status, 200u) << content;
    }
}

} // namespace
} // namespace voxlet::service::test
